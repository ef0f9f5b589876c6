// User-interface library: writing to file descriptors, reading INI values.
// Touches only the descriptor or file it is given.
#include "fileio.h"

#include <unistd.h>

#include <cerrno>
#include <new>
#include <vector>

#include "orvini.h"

namespace cfgio {

bool WriteAll(int fd, const std::string &text) {
    size_t done = 0;
    while (done < text.size()) {
        ssize_t n = ::write(fd, text.data() + done, text.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        done += static_cast<size_t>(n);
    }
    return true;
}

std::string ReadIniValue(const std::string &file, const char *section, const char *key) {
    constexpr DWORD kFirstBuffer = 261;  // the settings' usual limit; longer values are read again
    try {
        std::vector<char> buffer(kFirstBuffer);
        for (;;) {
            DWORD n = GetPrivateProfileStringA(section, key, "", buffer.data(), static_cast<DWORD>(buffer.size()),
                                               file.c_str());
            // A value that filled the buffer may have been cut: read it again.
            if (n + 1 < buffer.size()) return std::string(buffer.data(), n);
            buffer.resize(buffer.size() * 2);
        }
    } catch (const std::bad_alloc &) {
        return "";
    }
}

}  // namespace cfgio
