// Writes an OFI firmware file for the runs of the real program:
//   firmware_file OUT.ofi VERSION [vr2200|vr4400]
// a main program of a few kilobytes, without a boot loader, with that version
// text, for the model named (VR-2200 by default). Its number is the text read
// as the emulated console reads its --version, so the two compare.
#include "link/VersionMessages.h"
#include "tests/support/OFIFixture.h"

#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

// "1.60": major in the high half, minor in the low.
std::uint32_t VersionNumber(const std::string& text)
{
    const std::size_t dot = text.find('.');
    const auto minor = dot == std::string::npos ? 0 : std::atoi(text.c_str() + dot + 1);
    return static_cast<std::uint32_t>(std::atoi(text.c_str())) << 16 | static_cast<std::uint32_t>(minor);
}

} // namespace

int main(int argc, char** argv)
{
    const std::string model = argc > 3 ? argv[3] : "vr2200";
    if ((argc != 3 && argc != 4) || (model != "vr2200" && model != "vr4400")) {
        std::fprintf(stderr, "usage: %s OUT.ofi VERSION [vr2200|vr4400]\n", argv[0]);
        return 2;
    }
    const std::string version = argv[2];
    const tModelId& id = model == "vr2200" ? kModelIdVR2200 : kModelIdVR4400;

    OFIFixture fixture;
    fixture.AddMainBlock(0x4000, 0x1000, OFIFixture::Pattern(0x1000, 5));
    COFIHeaderInfo& header = fixture.Header();
    header.familyCodeHigh = id[0];
    header.familyCodeLow = id[1];
    header.memberCodeHigh = id[2];
    header.memberCodeLow = id[3];
    header.targetName = model == "vr2200" ? u"VR-2200" : u"VR-4400";
    header.mainVersion = std::u16string(version.begin(), version.end());
    header.buildNumber = VersionNumber(version);
    fixture.Write(argv[1]);
    return 0;
}
