// The command line builder and splitter: any list of arguments, whatever bytes they hold,
// must come back unchanged from SplitCommandLine(BuildCommandLine(...)); any text must
// split without harm, and splitting is stable once rebuilt.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include <fuzzer/FuzzedDataProvider.h>

#include "core/command_line.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzedDataProvider in(data, size);
    if (in.ConsumeBool()) {
        std::vector<std::string> args;
        while (in.remaining_bytes() > 0 && args.size() < 16)
            args.push_back(in.ConsumeRandomLengthString(256));
        if (SplitCommandLine(BuildCommandLine(args)) != args)
            std::abort();
    } else {
        const std::vector<std::string> args = SplitCommandLine(in.ConsumeRemainingBytesAsString());
        if (SplitCommandLine(BuildCommandLine(args)) != args)
            std::abort();
    }
    return 0;
}
