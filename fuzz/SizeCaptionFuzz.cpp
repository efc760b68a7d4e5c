// The size-menu caption parser and the decimal conversion on any text: a size or the
// conversion error, nothing else.
#include "CaptureGeometry.h"
#include "ConfigError.h"
#include "IniFile.h"

#include <QString>
#include <cstdint>
#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    const std::string bytes(reinterpret_cast<const char *>(data), size);
    try {
        (void)CaptureGeometry::parseSizeCaption(QString::fromUtf8(bytes.data(), qsizetype(size)));
    } catch (const ConfigError &) {
    }
    try {
        const int v = parseDecimalInteger(bytes);
        // What it accepts is the number written back in decimal, give or take a '+' and zeros.
        if (parseDecimalInteger(std::to_string(v)) != v)
            std::abort();
    } catch (const ConfigError &e) {
        if (!e.message().endsWith(QStringLiteral("is not a valid integer value")))
            std::abort();
    }
    return 0;
}
