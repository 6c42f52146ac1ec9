// Writing the contact sheet's HTML.
#include "contact_sheet.h"

namespace {

// The class names here must match those ContactSheet writes. The style goes into the page itself,
// so no second file is needed.
constexpr const char* kStyle =
    "body{font-family:sans-serif;background:#222;color:#ddd;margin:1em}"
    "h1{font-size:1.3em}.sheet{display:flex;flex-wrap:wrap;gap:1em}"
    ".map{background:#333;padding:.5em;width:min(100%,420px);box-sizing:border-box}"
    ".map img{width:100%;height:auto;display:block;background:#000}"
    ".name{font-weight:bold;margin-top:.3em}.title{font-style:italic}"
    ".failed{color:#f88}.facts{font-size:.9em}a{color:#9cf}";

}  // namespace

// Each character is looked at once, so the "&" of an inserted reference is not escaped again:
// "a<b&c" becomes "a&lt;b&amp;c". Other bytes pass unchanged, which keeps UTF-8 text whole.
std::string HtmlEscaped(const std::string& text) {
    std::string out;
    out.reserve(text.size());
    for (char c : text) {
        switch (c) {
            case '&': out += "&amp;"; break;
            case '<': out += "&lt;"; break;
            case '>': out += "&gt;"; break;
            case '"': out += "&quot;"; break;
            case '\'': out += "&#39;"; break;
            default: out += c;
        }
    }
    return out;
}

// Builds the whole page in memory and touches no file. The drawn maps are counted first because
// the totals stand above the pictures.
std::string ContactSheet(const std::vector<SheetEntry>& entries, const std::string& heading, int width, int height) {
    int drawn = 0;
    for (const SheetEntry& e : entries) drawn += e.drawn ? 1 : 0;
    std::string h = "<!DOCTYPE html>\n<html><head><meta charset=\"utf-8\"><title>" + HtmlEscaped(heading) +
                    "</title>\n<style>" + kStyle + "</style></head>\n<body>\n<h1>" + HtmlEscaped(heading) +
                    "</h1>\n<p>" + std::to_string(entries.size()) + " maps, " + std::to_string(drawn) + " drawn, " +
                    std::to_string(entries.size() - static_cast<size_t>(drawn)) +
                    " failed</p>\n<div class=\"sheet\">\n";
    for (const SheetEntry& e : entries) {
        // The names are made of letters, digits, '_' and '-': no escaping in paths.
        h += "<div class=\"map\" id=\"" + e.name + "\">\n";
        // Only a drawn map has a picture, as Finish removes the file of a failed one. The width
        // and height let the browser know the picture's shape before it loads, while the style
        // scales it to the box.
        if (e.drawn)
            h += "<a href=\"" + e.name + ".png\"><img src=\"" + e.name + ".png\" width=\"" + std::to_string(width) +
                 "\" height=\"" + std::to_string(height) + "\" alt=\"" + HtmlEscaped(e.map) + "\"></a>\n";
        h += "<div class=\"name\">" + HtmlEscaped(e.map) + "</div>\n";
        if (!e.title.empty()) h += "<div class=\"title\">" + HtmlEscaped(e.title) + "</div>\n";
        if (!e.drawn) h += "<div class=\"failed\">not drawn: " + HtmlEscaped(e.failure) + "</div>\n";
        h += "<div class=\"facts\">";
        if (e.drawn) {
            h += std::to_string(e.texturesMissing) + " textures missing, " + std::to_string(e.warnings) +
                 " script warnings";
            // The names follow the counts, as in "2 textures missing, 0 script warnings: base/a,
            // base/b".
            if (!e.missing.empty()) {
                h += ":";
                for (size_t i = 0; i < e.missing.size(); ++i) h += (i ? ", " : " ") + HtmlEscaped(e.missing[i]);
            }
            h += "<br>";
        }
        // Failed maps get these links too. The paths are relative to index.html and must match the
        // logs/NAME folders RunCaptureAll makes.
        h += "<a href=\"logs/" + e.name + "/report.json\">report</a> · <a href=\"logs/" + e.name +
             "/log.txt\">log</a></div>\n</div>\n";
    }
    return h + "</div>\n</body></html>\n";
}
