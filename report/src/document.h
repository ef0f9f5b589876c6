// Report layer: the report's one model, a JSON document made from the
// program's facts and the converter's record; the JSON text and the HTML
// page are both written from it. Pure: reads nothing but its arguments.
#pragma once

#include <nlohmann/json.hpp>

#include "orvreport.h"

namespace orv::report {

using Document = nlohmann::ordered_json;

// The whole report, in the member order docs/report.md gives.
Document MakeDocument(const Facts &facts);

// The first line of a report made by MakeDocument.
std::string HeadlineOf(const Document &report);

}  // namespace orv::report
