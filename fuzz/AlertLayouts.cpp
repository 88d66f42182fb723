// Layout files of alert boxes: the input is a "<name>.layout", read and built into views.
#include <cstdint>
#include <string_view>

#include "appsengine/appsengine/ui/AlertBox.h"
#include "appsengine/appsengine/ui/AlertLayoutFile.h"
#include "fuzz/FuzzSupport.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    ParseAlertLayout(std::string_view(reinterpret_cast<const char*>(data), size));
    fuzz::WriteDataFile("fz.layout", data, size);
    AlertBox::loadLayout("fz");
    return 0;
}
