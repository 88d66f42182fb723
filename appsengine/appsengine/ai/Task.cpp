/*
 * Runs interruptible activities as a stack whose last entry is the current task. StartNewTask
 * pauses the top and puts a new task over it; when that one finishes, it reports to the manager,
 * which removes it and starts, resumes or finishes the task now on top according to its state.
 * Updates and drawing reach only a running top task, while touches reach the top in whatever state
 * it is.
 */
#include "appsengine/appsengine/ai/Task.h"

#include <algorithm>

void Task::initialize()
{
    mTaskState = 0;
    m_blockingTask = false;
}

void Task::finishTask()
{
    // The manager may release the last hold on this task during the call, so nothing after it may
    // use the object.
    if (m_delegate)
        m_delegate->taskFinished(this);
}

bool Task::canInterupt(Task* blockingTask)
{
    (void)blockingTask;
    return true;
}

bool Task::touched(void* touches, void* event)
{
    (void)touches;
    (void)event;
    return false;
}

bool Task::touchesMoved(void* touches, void* event)
{
    (void)touches;
    (void)event;
    return false;
}

TaskManager::~TaskManager()
{
    m_owner.reset();
    mTasks.clear();
}

void TaskManager::addTask(std::shared_ptr<Task> task)
{
    task->mManager = this;
    task->initialize();
    // The front is the bottom of the stack, so a task added here waits until those above it are
    // gone.
    mTasks.insert(mTasks.begin(), task);
    if (mTasks.size() == 1)
        task->startTask();
}

bool TaskManager::StartNewTask(std::shared_ptr<Task> task)
{
    Task* top = getCurrentTask();
    // Refused before the top is paused, so a rejected task leaves the stack unchanged.
    if (top && top->mBlockingTask() && !task->canInterupt(top))
        return false;
    if (top)
        top->pauseTask();
    task->mManager = this;
    task->initialize();
    task->startTask();
    task->setMDelegate(this);
    // Keeps a task that is already on the stack from being entered twice.
    if (std::find(mTasks.begin(), mTasks.end(), task) == mTasks.end())
        mTasks.push_back(std::move(task));
    return true;
}

void TaskManager::taskFinished(Task* task)
{
    // Kept alive until its caller returns.
    std::vector<std::shared_ptr<Task>> finished;
    for (auto it = mTasks.begin(); it != mTasks.end();) {
        if (it->get() == task) {
            finished.push_back(*it);
            it = mTasks.erase(it);
        } else {
            ++it;
        }
    }
    Task* top = getCurrentTask();
    if (!top)
        return;
    // A task still running, because the finished one was not on top, needs nothing. State 3 can
    // lead back into this function and so unwind several finishing tasks in a row.
    switch (top->mTaskState) {
    case 0:
        top->startTask();
        break;
    case 2:
        top->resumeTask();
        break;
    case 3:
        top->finishTask();
        break;
    default:
        break;
    }
}

void TaskManager::pauseCurrentTask()
{
    if (Task* top = getCurrentTask())
        top->pauseTask();
}

void TaskManager::resumeCurrentTask()
{
    if (Task* top = getCurrentTask())
        top->resumeTask();
}

void TaskManager::startTask()
{
    if (Task* top = getCurrentTask())
        top->startTask();
}

void TaskManager::restartCurrentTask()
{
    if (Task* top = getCurrentTask())
        top->startTask();
}

void TaskManager::stopTask()
{
    if (Task* top = getCurrentTask())
        top->finishTask();
}

void TaskManager::updateTask(float step)
{
    Task* top = getCurrentTask();
    if (top && top->isRunning())
        top->updateTask(step);
}

void TaskManager::render()
{
    Task* top = getCurrentTask();
    if (top && top->isRunning())
        top->render();
}

bool TaskManager::touched(void* touches, void* event)
{
    Task* top = getCurrentTask();
    return top ? top->touched(touches, event) : false;
}

Task* TaskManager::getCurrentTask() const
{
    return mTasks.empty() ? nullptr : mTasks.back().get();
}

void TaskManager::clearTasks()
{
    // The tasks are only reset; they stay on the stack.
    for (const auto& task : mTasks)
        task->reset();
}

void TaskManager::removeAllExcept(std::shared_ptr<Task> task)
{
    // The given task may be among those dropped: hold it first.
    std::vector<std::shared_ptr<Task>> dropped;
    // The new stack is in place before the old tasks are released at the end of the function. The
    // kept task is neither initialized nor started.
    dropped.swap(mTasks);
    mTasks.push_back(std::move(task));
}
