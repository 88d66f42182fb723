#include "Code/script/ScriptTableCommands.h"
#include "Code/script/ScriptThread.h"

int8_t CScriptThread::HandleOpcodeBlock15(int32_t op)
{
    switch (op) {
    // Task sequences, ped groups, attractors, decision tables, car recordings and statistics.
    case 1503:
    case 1504:
    case 1505:
    case 1507:
    case 1508:
    case 1509:
    case 1510:
    case 1511:
    case 1512:
    case 1513:
    case 1514:
    case 1515:
    case 1516:
    case 1517:
    case 1518:
    case 1519:
    case 1520:
    case 1521:
    case 1522:
    case 1523:
    case 1524:
    case 1542:
    case 1543:
    case 1544:
    case 1545:
    case 1546:
    case 1547:
    case 1548:
    case 1549:
    case 1550:
    case 1551:
    case 1552:
    case 1557:
    case 1558:
    case 1559:
    case 1560:
    case 1563:
    case 1564:
    case 1565:
    case 1566:
    case 1567:
    case 1568:
    case 1569:
    case 1571:
    case 1572:
    case 1573:
    case 1574:
    case 1575:
    case 1576:
    case 1577:
    case 1578:
    case 1579:
    case 1580:
    case 1581:
    case 1582:
    case 1583:
    case 1584:
    case 1585:
    case 1586:
    case 1590:
        return RunScriptTableCommand(*this, op);

    // ---

    // Ped tasks, angled areas and anim associations.

    // ---

    // INTERIM: the commands of opcodes 1500 to 1599 that have no case yet.
    default:
        return -1;
    }
}
