// Writing the page. The values go in as the results file gives them (three
// decimals), so the page shows what the program computed, digit for digit.
#include "view/html_page.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <filesystem>
#include <limits>
#include <unordered_map>
#include <utility>

namespace hydran::view {

namespace {

// Turns the data sets and their maps into one HTML page. make_page drives a single Json writer
// whose growing text the write functions append to in turn, while the writer itself decides where
// commas go. fill_template then puts that text, the escaped title, the style and the script into
// the template. The page data is tied together by position: pipes, junctions and fixed grade ends
// are named by index, so their order must be the same wherever they are written.
class Json {
public:
    std::string text;

    void raw(std::string_view s) { text.append(s); }
    void key(std::string_view k) {
        comma();
        quoted(k);
        text += ':';
        // The value follows its key directly, so the comma it would otherwise ask for is held
        // back.
        fresh_ = true;
    }
    void open(char c) {
        comma();
        text += c;
        fresh_ = true;
    }
    void close(char c) {
        text += c;
        // What follows a closed array or object is a sibling and needs a comma, even when the
        // closed one was empty.
        fresh_ = false;
    }
    void integer(long v) {
        comma();
        char buf[24];
        auto r = std::to_chars(buf, buf + sizeof buf, v);
        text.append(buf, r.ptr);
    }
    // A value of the files: three decimals at most, no trailing zeros.
    void value(float v) {
        comma();
        // JSON has no NaN or infinity. A results field of asterisks arrives here as NaN and leaves
        // as null.
        if (!std::isfinite(v)) {
            text += "null";
            return;
        }
        char buf[48];
        auto r = std::to_chars(buf, buf + sizeof buf, double(v), std::chars_format::fixed, 3);
        // With three decimals the point is present and stops the trimming, so whole numbers keep
        // their own zeros: 100.000 becomes 100. and then 100, while 2.500 becomes 2.5.
        std::string_view s(buf, size_t(r.ptr - buf));
        while (s.back() == '0') s.remove_suffix(1);
        if (s.back() == '.') s.remove_suffix(1);
        // A small negative value such as -0.0004 is written as -0.000 and trimmed to -0, so the
        // sign is dropped here.
        if (s == "-0") s = "0";
        text.append(s);
    }
    void number(double v, int decimals) {
        comma();
        char buf[64];
        auto r = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::fixed, decimals);
        text.append(buf, r.ptr);
    }
    void boolean(bool b) {
        comma();
        text += b ? "true" : "false";
    }
    void null() {
        comma();
        text += "null";
    }
    // A JSON string that is also safe inside a <script> element.
    void string(std::string_view s) {
        comma();
        quoted(s);
    }

    template <class T, class F>
    void array(std::string_view k, const std::vector<T>& items, F each) {
        key(k);
        open('[');
        for (const T& item : items) each(item);
        close(']');
    }

private:
    void quoted(std::string_view s) {
        text += '"';
        // Read as unsigned, bytes of 0x80 and above are not taken for control characters below, so
        // UTF-8 text passes through byte for byte.
        for (unsigned char c : s) {
            if (c == '"' || c == '\\') {
                text += '\\';
                text += char(c);
            } else if (c < 0x20 || c == '<' || c == '>' || c == '&') {
                char buf[8];
                std::snprintf(buf, sizeof buf, "\\u%04x", c);
                text += buf;
            } else {
                text += char(c);
            }
        }
        text += '"';
        fresh_ = false;
    }

    void comma() {
        if (!fresh_ && !text.empty() && text.back() != '[' && text.back() != '{' && text.back() != ':')
            text += ',';
        fresh_ = false;
    }
    bool fresh_ = true;
};

std::string html_escape(std::string_view s) {
    std::string out;
    for (char c : s) {
        switch (c) {
        case '&': out += "&amp;"; break;
        case '<': out += "&lt;"; break;
        case '>': out += "&gt;"; break;
        case '"': out += "&quot;"; break;
        default: out += c;
        }
    }
    return out;
}

int fixed_kind_code(FixedKind k) {
    switch (k) {
    case FixedKind::Reservoir: return 1;
    case FixedKind::Tank: return 2;
    case FixedKind::Prv: return 3;
    case FixedKind::Unknown: break;
    }
    return 0;
}

// Places scaled into 0..1000 across the larger extent, so that the page
// needs few digits whatever the units of the modeller's coordinates.
std::vector<Point> normalised_places(const NetworkMap& map) {
    // Junctions come first and fixed grade places after them, the order in which write_pipes
    // counts its node indices.
    std::vector<Point> all(map.junction_xy);
    all.insert(all.end(), map.fixed_xy.begin(), map.fixed_xy.end());
    if (all.empty()) return all;
    double x0 = all[0].first, x1 = x0, y0 = all[0].second, y1 = y0;
    for (auto [x, y] : all) {
        x0 = std::min(x0, x);
        x1 = std::max(x1, x);
        y0 = std::min(y0, y);
        y1 = std::max(y1, y);
    }
    // One scale serves both axes, so the network keeps its shape. With x from 200 to 700 and y
    // from 100 to 300 the extent is 500 and the scale 2, giving x 0 to 1000 and y 0 to 400. When
    // all places coincide, the scale of 1 avoids a division by zero.
    double extent = std::max(x1 - x0, y1 - y0);
    double scale = extent > 0 ? 1000.0 / extent : 1.0;
    for (auto& [x, y] : all) {
        x = (x - x0) * scale;
        y = (y - y0) * scale;
    }
    return all;
}

// The page data of one data set, a JSON object of short keys (its arrays
// hold one entry per pipe or junction, per solution); the page's reader,
// view/page/data.js, describes every key.
void write_header(Json& j, const DataSet& d, const NetworkMap& map) {
    const DataSetResults& r = d.results;
    j.key("unit");
    // A data set the run never reached has no header to take a unit from, so 2 is written in its
    // place.
    j.integer(d.has_results ? r.unit_index : 2);
    j.key("sg");
    j.value(r.specific_gravity);
    j.key("eps");
    j.boolean(r.eps_flag > 0);
    j.key("complete");
    j.boolean(d.geometry.complete);
    j.key("early");
    if (r.ended_early) j.value(r.end_time); else j.null();
    j.key("laidOut");
    j.boolean(map.laid_out);
    j.key("placed");
    j.integer(map.placed);
}

void flags(Json& j, std::string_view key, const std::vector<bool>& values) {
    j.key(key);
    j.open('[');
    for (bool v : values) j.integer(v ? 1 : 0);
    j.close(']');
}

bool any_text(const std::vector<std::string>& texts) {
    return std::any_of(texts.begin(), texts.end(), [](const std::string& s) { return !s.empty(); });
}

// Written only when a map file named something: without one, the page
// takes them as empty.
void map_file_fields(Json& j, const std::vector<std::string>& ids, std::string_view id_key,
                     std::initializer_list<std::pair<std::string_view, const std::vector<bool>*>> more) {
    if (!any_text(ids)) return;
    j.array(id_key, ids, [&](const std::string& s) { j.string(s); });
    for (auto [key, values] : more) flags(j, key, *values);
}

void write_pipes(Json& j, const DataSetGeometry& g, const NetworkMap& map) {
    size_t nj = g.junctions.size();
    auto node_index = [&](size_t pipe, int node) -> long {
        // Node 0 is the fixed grade end of its pipe. These ends are numbered after the junctions,
        // by the pipe's position in fixed_grade_pipes: with 3 junctions and fixed grade pipes 0
        // and 4, the 0 end of pipe 4 is node 3 + 1 = 4.
        if (node == 0) {
            auto it = std::find(g.fixed_grade_pipes.begin(), g.fixed_grade_pipes.end(), int(pipe));
            return long(nj) + long(it - g.fixed_grade_pipes.begin());
        }
        // The binary search relies on derive_counts, which leaves the junctions sorted and puts
        // every nonzero node of the pipes among them, so the search lands on the node itself and
        // not on a neighbour.
        auto it = std::lower_bound(g.junctions.begin(), g.junctions.end(), node);
        return long(it - g.junctions.begin());
    };
    j.array("pn", g.pipes, [&](const GeometryPipe& p) { j.integer(p.number); });
    for (auto [key, first] : {std::pair{"pa", true}, std::pair{"pb", false}}) {
        j.key(key);
        j.open('[');
        for (size_t i = 0; i < g.pipes.size(); ++i) j.integer(node_index(i, first ? g.pipes[i].node1 : g.pipes[i].node2));
        j.close(']');
    }
    j.array("pd", g.pipes, [&](const GeometryPipe& p) { j.value(p.diameter); });
    j.array("pump", g.pipes, [&](const GeometryPipe& p) { j.integer(p.pump_field != 0 ? 1 : 0); });
    flags(j, "valve", map.pipe_is_valve);
    map_file_fields(j, map.pipe_id, "pid", {{"pm", &map.pipe_added}, {"rev", &map.pipe_reversed}});
}

// Elevations from the junction records; a junction without one has
// elevation 0, which means no pressure.
void write_junctions(Json& j, const DataSetGeometry& g, const NetworkMap& map) {
    std::unordered_map<int, float> elevation;
    // If a number has several records, the last one gives its elevation.
    for (const GeometryJunction& rec : g.junction_records) elevation[rec.number] = rec.elevation;
    j.array("jn", g.junctions, [&](int n) { j.integer(n); });
    j.array("je", g.junctions, [&](int n) {
        auto it = elevation.find(n);
        j.value(it == elevation.end() ? 0.0f : it->second);
    });
    map_file_fields(j, map.junction_id, "jid", {{"jm", &map.junction_added}, {"jt", &map.junction_is_tank}});
}

void write_places_and_ends(Json& j, const DataSetGeometry& g, const NetworkMap& map) {
    j.key("xy");
    j.open('[');
    // One flat list, x and y in turn: the place of node i is at 2i and 2i + 1.
    for (auto [x, y] : normalised_places(map)) {
        j.number(x, 2);
        j.number(y, 2);
    }
    j.close(']');
    // Indices into the pipe arrays, from 0, and not pipe numbers; the same holds for mp below.
    j.array("fp", g.fixed_grade_pipes, [&](int i) { j.integer(i); });
    j.array("fk", map.fixed_kind, [&](FixedKind k) { j.integer(fixed_kind_code(k)); });
    j.array("fid", map.fixed_id, [&](const std::string& s) { j.string(s); });
    j.array("fs", map.fixed_symbol, [&](int n) { j.integer(n); });
    j.array("mp", g.pump_pipes, [&](int i) { j.integer(i); });
}

void write_solutions(Json& j, const DataSetResults& r) {
    j.key("sol");
    j.open('[');
    for (const Solution& s : r.solutions) {
        j.open('{');
        j.key("t");
        if (s.has_time) j.value(s.time); else j.null();
        // A NaN goes out as null rather than being left out, so positions still match the pipes,
        // junctions, fixed grade pipes and pumps.
        auto values = [&](const char* name, const std::vector<float>& v) {
            j.key(name);
            j.open('[');
            for (float x : v) j.value(x);
            j.close(']');
        };
        values("v", s.velocity);
        values("h", s.headloss);
        values("g", s.grade);
        values("f", s.fixed_grade);
        values("m", s.pump_head);
        j.close('}');
    }
    j.close(']');
}

void write_data_set(Json& j, const DataSet& d, const NetworkMap& map) {
    j.open('{');
    write_header(j, d, map);
    write_pipes(j, d.geometry, map);
    write_junctions(j, d.geometry, map);
    write_places_and_ends(j, d.geometry, map);
    write_solutions(j, d.results);
    j.close('}');
}

// The template's markers, each replaced by its text in one pass over the
// template, so that nothing of a text put in is ever taken for a marker.
std::string fill_template(std::string_view page_template, const std::string& title,
                          const std::string& data) {
    const std::pair<std::string_view, std::string_view> markers[] = {
        {"@TITLE@", title}, {"@STYLE@", PAGE_STYLE}, {"@DATA@", data}, {"@SCRIPT@", PAGE_SCRIPT}};
    std::string page;
    page.reserve(page_template.size() + data.size() + std::char_traits<char>::length(PAGE_SCRIPT) +
                 std::char_traits<char>::length(PAGE_STYLE) + 2 * title.size());
    size_t at = 0;
    while (at < page_template.size()) {
        size_t next = page_template.find('@', at);
        if (next == std::string_view::npos) next = page_template.size();
        page.append(page_template.substr(at, next - at));
        at = next;
        if (at == page_template.size()) break;
        bool replaced = false;
        for (auto [marker, text] : markers) {
            if (page_template.substr(at, marker.size()) == marker) {
                page.append(text);
                at += marker.size();
                replaced = true;
                break;
            }
        }
        // An @ that opens no marker is copied as it is, and the search goes on after it.
        if (!replaced) page += page_template[at++];
    }
    return page;
}

}  // namespace

std::string make_page(const LineplotRun& run, const std::vector<NetworkMap>& maps,
                      const PageSources& sources) {
    std::string title = std::filesystem::path(sources.results).filename().string();
    Json j;
    j.open('{');
    j.key("title");
    j.string(title);
    j.key("files");
    j.open('{');
    j.key("results");
    j.string(sources.results);
    j.key("geometry");
    j.string(sources.geometry);
    j.key("coords");
    if (sources.coords.empty()) j.null(); else j.string(sources.coords);
    j.close('}');
    j.key("sets");
    j.open('[');
    // Maps and data sets belong together by position; the shorter list ends the pairing.
    for (size_t k = 0; k < run.data_sets.size() && k < maps.size(); ++k)
        write_data_set(j, run.data_sets[k], maps[k]);
    j.close(']');
    j.close('}');

    // The title is escaped for HTML only here; the copy in the page data went in through the Json
    // string escapes instead.
    return fill_template(PAGE_TEMPLATE, html_escape(title), j.text);
}

}  // namespace hydran::view
