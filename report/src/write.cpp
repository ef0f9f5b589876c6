// Report layer: the report's formats and its file. Chooses JSON or HTML by
// the file's name and writes the file whole through the platform's file
// module, so a reader never sees half a report and a failed write leaves
// the old file as it was. Touches only the report file.
#include <cstring>

#include "document.h"
#include "orvfile.h"

namespace orv::report {

namespace {

bool endsWith(const std::string &text, const char *end) {
    size_t length = std::strlen(end);
    return text.size() > length && text.compare(text.size() - length, length, end) == 0;
}

}  // namespace

bool FormatFor(const std::string &path, Format &format) {
    if (endsWith(path, ".json")) {
        format = Format::kJson;
        return true;
    }
    if (endsWith(path, ".html")) {
        format = Format::kHtml;
        return true;
    }
    return false;
}

std::string Headline(const Facts &facts) { return MakeDocument(facts)["headline"].get<std::string>(); }

std::string Json(const Facts &facts) {
    return MakeDocument(facts).dump(2, ' ', false, Document::error_handler_t::replace) + "\n";
}

std::string Write(const std::string &path, const Facts &facts) {
    Format format;
    if (!FormatFor(path, format)) return "the report's name must end in .json or .html";
    std::string text;
    try {
        text = format == Format::kJson ? Json(facts) : Html(facts);
    } catch (const std::exception &error) {
        return std::string("the report cannot be made: ") + error.what();
    }
    int error = orvplat::WriteWholeFile(path, text);
    return error == 0 ? "" : std::strerror(error);
}

}  // namespace orv::report
