// The libFuzzer entry of one target, chosen by VOSKA_FUZZ_TARGET when it is compiled.
#include "FuzzTargets.h"

#include <QGuiApplication>


extern "C" int LLVMFuzzerInitialize(int*, char*** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    // Qt's warnings about odd files would bury the fuzzer's own output.
    qputenv("QT_LOGGING_RULES", "*.debug=false;*.warning=false");
    // Its own arguments, so that Qt takes none of the fuzzer's.
    static int argumentCount = 1;
    static char* arguments[] = {(*argv)[0], nullptr};
    static QGuiApplication app(argumentCount, arguments);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    return voska::fuzz::VOSKA_FUZZ_TARGET(data, size);
}
