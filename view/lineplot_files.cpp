// The LINEPLOT files read back: GEOMETRY first, then the results data file
// block by block with the counts GEOMETRY gives.
#include "view/lineplot_files.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <set>
#include <sstream>

#include "network/geometry.h"
#include "records/line_splitter.h"
#include "records/record.h"
#include "report/report.h"
#include "view/file_text.h"

namespace hydran::view {

namespace {

// Widths of the records as written: each record ends after its last item.
constexpr size_t COUNT_WIDTH = 5;
constexpr size_t PIPE_WIDTH = 50;
constexpr size_t JUNCTION_WIDTH = 15;
// The end mark and a junction record are told apart by width alone, so these two widths must stay
// different.
constexpr size_t END_WIDTH = 10;
// A header is as wide as a full pipe record of the results, two fields of 10, so width cannot tell
// them apart; looks_like_header does.
constexpr size_t HEADER_WIDTH = 20;
constexpr size_t VALUE_WIDTH = 10;

constexpr float NO_VALUE = std::numeric_limits<float>::quiet_NaN();

// The records of a file, numbered from 1, without line ends.
class Records {
public:
    // An empty file has no records (the record engine would read one
    // blank record from it).
    explicit Records(std::string_view text) {
        // The records are kept as views into the text, so the text must outlive this object.
        LineSplitter lines(text);
        std::string_view line;
        while (!text.empty() && lines.next(line)) lines_.push_back(line);
    }
    bool at_end() const { return next_ >= lines_.size(); }
    // Neither peek() nor take() checks the range: callers ask at_end() first.
    std::string_view peek() const { return lines_[next_]; }
    std::string_view take() { return lines_[next_++]; }
    // At the end of the file this is one past the last record, which is how messages name a record
    // that is missing.
    long number() const { return long(next_) + 1; }  // of the record peek() shows
    size_t left() const { return lines_.size() - next_; }

private:
    std::vector<std::string_view> lines_;
    size_t next_ = 0;
};

std::string at_record(const std::string& file, long record) {
    return file + ": record " + std::to_string(record) + ": ";
}

// A field the writer filled with asterisks has no value to read.
bool is_asterisks(std::string_view field) {
    return !field.empty() && field.find_first_not_of('*') == std::string_view::npos;
}

// The results file's value records: one or two F10.3 fields. A field of
// asterisks is blanked for the record engine and reads as no value.
bool read_values(std::string_view record, float* first, float* second, std::string* why) {
    std::string text(record);
    bool none[2] = {false, false};
    // The second field is looked at only if the record reaches it, since a single value record
    // ends within 10 columns.
    for (size_t k = 0; k < 2 && k * VALUE_WIDTH < text.size(); ++k) {
        std::string_view field = std::string_view(text).substr(k * VALUE_WIDTH, VALUE_WIDTH);
        if (is_asterisks(field)) {
            none[k] = true;
            // Blanks of the same length keep the second field in its own columns. With asterisks
            // in columns 1-10 and 1.250 in the next ten, the first value becomes NaN and the
            // second 1.25.
            text.replace(k * VALUE_WIDTH, field.size(), field.size(), ' ');
        }
    }
    float a = 0, b = 0;
    if (!parse_records(text, RESULTS_VALUE_LAYOUT, {a, b}, why)) return false;
    *first = none[0] ? NO_VALUE : a;
    if (second) *second = none[1] ? NO_VALUE : b;
    return true;
}

// A data set header in the results file: an I5 where value records have
// the decimal point (or the asterisks) of their first F10.3 field.
bool looks_like_header(std::string_view record) {
    // In a value record with 12.345 right-aligned in its first ten columns, the point stands in
    // column 7, within the part searched. The length test keeps a single value record from ever
    // counting as a header.
    std::string_view first = record.substr(0, VALUE_WIDTH);
    return record.size() > VALUE_WIDTH && first.find_first_of(".*") == std::string_view::npos;
}

std::string width_text(size_t width) {
    return width == 0 ? "an empty record" : "a record of " + std::to_string(width) + " columns";
}

// ---------------------------------------------------------------------------
// GEOMETRY

bool read_geometry_pipe(Records& in, const std::string& file, GeometryPipe& p, std::string* error) {
    // Read before take(), which moves number() on to the next record.
    long record = in.number();
    std::string_view text = in.take();
    if (text.size() != PIPE_WIDTH) {
        *error = at_record(file, record) + "expected a pipe record of 50 columns, found " +
                 width_text(text.size());
        return false;
    }
    int32_t number = 0, node1 = 0, node2 = 0;
    std::string why;
    // The layout is chosen for each record from its own text, not once for the file.
    if (!parse_records(text, geometry_pipe_layout_of(text.data(), text.size()),
                       {number, node1, node2, p.pump_field, p.diameter, p.roughness}, &why)) {
        *error = at_record(file, record) + "pipe record: " + why;
        return false;
    }
    p.number = number;
    p.node1 = node1;
    p.node2 = node2;
    return true;
}

// Junction records up to the end mark. False with an empty error when the
// file ends first (the run ended in the middle of the data set).
bool read_geometry_junctions(Records& in, const std::string& file, DataSetGeometry& d,
                             std::string* error) {
    while (!in.at_end()) {
        long record = in.number();
        std::string_view text = in.take();
        std::string why;
        if (text.size() == END_WIDTH) {
            float mark = 0;
            // -1 is exact in a float, so the comparison needs no tolerance. Passing this test is
            // the only way a data set becomes complete.
            if (!parse_records(text, GEOMETRY_END_LAYOUT, {mark}, &why) || mark != -1.0f) {
                *error = at_record(file, record) + "expected a junction record or the end mark -1.00";
                return false;
            }
            d.complete = true;
            return true;
        }
        if (text.size() != JUNCTION_WIDTH) {
            *error = at_record(file, record) +
                     "expected a junction record of 15 columns or the end mark, found " +
                     width_text(text.size());
            return false;
        }
        int32_t number = 0;
        GeometryJunction j;
        if (!parse_records(text, GEOMETRY_JUNCTION_LAYOUT, {number, j.elevation}, &why)) {
            *error = at_record(file, record) + "junction record: " + why;
            return false;
        }
        j.number = number;
        d.junction_records.push_back(j);
    }
    // The error is left as the caller set it: read_geometry clears it beforehand and takes an
    // empty one to mean a file cut short, not a fault.
    return false;
}

// What the results file's blocks hold for the data set. Junctions are the
// nodes of the pipe records; a PRV line's first node is written as 0, so
// its upstream junction is known from its junction record only.
void derive_counts(DataSetGeometry& d) {
    // The set drops repeats and sorts by number. The order matters twice: block() reads the grades
    // in it, and the page writer finds junctions by binary search. Pipes from 0 to 5 and from 5 to
    // 2, with a junction record for 9, give junctions 2, 5, 9 and fixed grade pipe index 0.
    std::set<int> nodes;
    for (size_t i = 0; i < d.pipes.size(); ++i) {
        const GeometryPipe& p = d.pipes[i];
        if (p.node1 != 0) nodes.insert(p.node1);
        if (p.node2 != 0) nodes.insert(p.node2);
        // This list and pump_pipes hold positions in d.pipes, not pipe numbers, and keep the order
        // of the pipe records, in which block() expects their values.
        if (p.node1 == 0 || p.node2 == 0) d.fixed_grade_pipes.push_back(int(i));
        if (p.pump_field != 0) d.pump_pipes.push_back(int(i));
    }
    for (const GeometryJunction& j : d.junction_records)
        if (j.number != 0) nodes.insert(j.number);
    d.junctions.assign(nodes.begin(), nodes.end());
}

// ---------------------------------------------------------------------------
// Results data file

struct BlockReader {
    // The reader shares the caller's records and moves them on, and because it holds references it
    // must not outlive the data set it reads for.
    Records& in;
    const std::string& file;
    const DataSetGeometry& g;
    int data_set;  // from 1, for messages
    std::string* error;

    std::string where(int solution) const {
        return "solution " + std::to_string(solution) + " of data set " + std::to_string(data_set);
    }
    std::string counts() const {
        std::ostringstream s;
        s << " (GEOMETRY gives data set " << data_set << " " << g.pipes.size() << " pipes, "
          << g.junctions.size() << " junctions, " << g.fixed_grade_pipes.size()
          << " fixed grade pipes and " << g.pump_pipes.size() << " pumps: " << g.block_records()
          << " records a solution)";
        return s.str();
    }

    // One value record of the block; `what` names it for the messages.
    bool value(int solution, const std::string& what, bool pair, float* a, float* b) {
        if (in.at_end()) {
            *error = at_record(file, in.number()) + "the file ends in " + where(solution) +
                     " where the record of " + what + " belongs: a truncated block" + counts();
            return false;
        }
        long record = in.number();
        std::string_view text = in.peek();
        // A pair has 11 to 20 columns, as its second field may be shorter than ten, and must not
        // look like a header, which is 20 wide as well. A single value has 1 to 10.
        bool width_ok = pair ? text.size() > VALUE_WIDTH && text.size() <= 2 * VALUE_WIDTH &&
                                   !looks_like_header(text)
                             : !text.empty() && text.size() <= VALUE_WIDTH;
        if (!width_ok) {
            *error = at_record(file, record) + "expected the record of " + what + " in " +
                     where(solution) + ", found " +
                     (looks_like_header(text) ? std::string("a data set header")
                                              : width_text(text.size())) +
                     ": the files do not belong together" + counts();
            return false;
        }
        in.take();
        std::string why;
        if (!read_values(text, a, b, &why)) {
            *error = at_record(file, record) + what + ": " + why;
            return false;
        }
        return true;
    }

    // Reads one solution in its fixed order: a record per pipe with velocity and headloss, then
    // one per junction, per fixed grade pipe and per pump. With 3 pipes, 2 junctions, 1 fixed
    // grade pipe and 1 pump that is 7 records. Nothing but the order says what a record holds, so
    // the first one that does not fit ends the reading.
    bool block(int solution, Solution& s) {
        size_t np = g.pipes.size(), nj = g.junctions.size();
        // Sized beforehand, because value() writes straight into the elements.
        s.velocity.resize(np);
        s.headloss.resize(np);
        s.grade.resize(nj);
        s.fixed_grade.resize(g.fixed_grade_pipes.size());
        s.pump_head.resize(g.pump_pipes.size());
        for (size_t i = 0; i < np; ++i)
            if (!value(solution, "pipe " + std::to_string(g.pipes[i].number), true, &s.velocity[i],
                       &s.headloss[i]))
                return false;
        for (size_t j = 0; j < nj; ++j)
            if (!value(solution, "junction " + std::to_string(g.junctions[j]), false, &s.grade[j],
                       nullptr))
                return false;
        for (size_t k = 0; k < s.fixed_grade.size(); ++k)
            if (!value(solution,
                       "the fixed grade of pipe " + std::to_string(g.pipes[g.fixed_grade_pipes[k]].number),
                       false, &s.fixed_grade[k], nullptr))
                return false;
        for (size_t k = 0; k < s.pump_head.size(); ++k)
            if (!value(solution,
                       "the pump head of pipe " + std::to_string(g.pipes[g.pump_pipes[k]].number),
                       false, &s.pump_head[k], nullptr))
                return false;
        return true;
    }
};

bool read_header(Records& in, const std::string& file, int data_set, DataSetResults& r,
                 std::string* error) {
    long record = in.number();
    std::string_view text = in.take();
    std::string why;
    int32_t unit_index = 0, eps_flag = 0;
    // Width and look are tested first, so `why` is filled only when the fields themselves fail to
    // parse, and the message adds it only then.
    if (text.size() != HEADER_WIDTH || !looks_like_header(text) ||
        !parse_records(text, RESULTS_HEADER_LAYOUT, {unit_index, r.specific_gravity, eps_flag}, &why)) {
        *error = at_record(file, record) + "expected the header record of data set " +
                 std::to_string(data_set) + " (unit, specific gravity, EPS flag)" +
                 (why.empty() ? "" : ": " + why);
        return false;
    }
    if (unit_index != 1 && unit_index != 2 && unit_index != 3 && unit_index != 5) {
        *error = at_record(file, record) + "unit index " + std::to_string(unit_index) +
                 " in the header of data set " + std::to_string(data_set) + " is none of 1, 2, 3, 5";
        return false;
    }
    r.unit_index = unit_index;
    r.eps_flag = eps_flag;
    r.header_record = record;
    return true;
}

// The solutions of one data set, up to the next header or the end.
bool read_solutions(Records& in, const std::string& file, int data_set, DataSet& d,
                    std::string* error) {
    DataSetResults& r = d.results;
    BlockReader blocks{in, file, d.geometry, data_set, error};
    bool eps = r.eps_flag > 0;
    // The next header is only looked at here and left for read_header to take. A data set may have
    // no solution at all.
    while (!in.at_end() && !looks_like_header(in.peek())) {
        // Without the end mark the junction list may be short, so the number of records in a block
        // is not known.
        if (!d.geometry.complete) {
            *error = at_record(file, in.number()) + "a solution of data set " +
                     std::to_string(data_set) + ", whose GEOMETRY is incomplete";
            return false;
        }
        Solution s;
        s.first_record = in.number();
        int number = int(r.solutions.size()) + 1;
        if (eps) {
            // In an extended run each solution opens with a record holding its time alone.
            if (!blocks.value(number, "the time", false, &s.time, nullptr)) return false;
            s.has_time = true;
            // A time with nothing after it is where the run ended, not a truncated block: the time
            // is kept in end_time and no solution is added. If anything follows, a whole block
            // must be there.
            if (in.at_end()) {
                r.ended_early = true;
                r.end_time = s.time;
                return true;
            }
        }
        if (!blocks.block(number, s)) return false;
        r.solutions.push_back(std::move(s));
    }
    return true;
}

}  // namespace

bool read_geometry(std::string_view text, const std::string& file,
                   std::vector<DataSetGeometry>& data_sets, std::string* error) {
    Records in(text);
    error->clear();
    while (!in.at_end()) {
        DataSetGeometry d;
        d.first_record = in.number();
        std::string_view count_text = in.take();
        int32_t pipe_count = 0;
        std::string why;
        if (count_text.size() != COUNT_WIDTH ||
            !parse_records(count_text, GEOMETRY_COUNT_LAYOUT, {pipe_count}, &why) || pipe_count <= 0) {
            *error = at_record(file, d.first_record) + "expected the pipe count of data set " +
                     std::to_string(data_sets.size() + 1) + " (a positive number in columns 1-5)";
            return false;
        }
        // Set when the records run out among the pipes. The pipes read so far are kept, and no
        // junction records are looked for.
        bool cut = false;
        for (int i = 0; i < pipe_count && !cut; ++i) {
            if (in.at_end()) {
                cut = true;
                break;
            }
            GeometryPipe p;
            if (!read_geometry_pipe(in, file, p, error)) return false;
            d.pipes.push_back(p);
        }
        // There are three outcomes: the end mark was read, the file ended early (false with an
        // empty error), or a record was at fault (false with a message). Only the last stops here;
        // a data set cut short is kept with `complete` not set.
        if (!cut && !read_geometry_junctions(in, file, d, error) && !error->empty()) return false;
        derive_counts(d);
        data_sets.push_back(std::move(d));
        if (!data_sets.back().complete) break;  // the file ends with it
    }
    if (data_sets.empty()) {
        *error = file + ": no data set";
        return false;
    }
    return true;
}

bool read_results(std::string_view text, const std::string& file,
                  std::vector<DataSetGeometry> geometry, LineplotRun& run, std::string* error) {
    Records in(text);
    run.data_sets.clear();
    for (DataSetGeometry& g : geometry) {
        run.data_sets.push_back(DataSet{std::move(g), {}, false});
    }
    for (size_t k = 0; k < run.data_sets.size(); ++k) {
        DataSet& d = run.data_sets[k];
        int number = int(k) + 1;
        if (in.at_end()) {
            // The run ended before this data set's header; only a data set
            // whose GEOMETRY was cut short can be the reason.
            if (d.geometry.complete) {
                *error = at_record(file, in.number()) + "the file ends before the header of data set " +
                         std::to_string(number) + ", which GEOMETRY holds complete";
                return false;
            }
            // The data set stays in the run without results, so its network still reaches the
            // page. With three data sets in GEOMETRY, the third cut short, and only two in the
            // results, all three are kept and the third has has_results false.
            run.data_sets.resize(k + 1);
            return true;
        }
        if (!read_header(in, file, number, d.results, error)) return false;
        d.has_results = true;
        if (!read_solutions(in, file, number, d, error)) return false;
    }
    // read_solutions stops only at the end of the file or at a header, so whatever is left here
    // starts with a header.
    if (!in.at_end()) {
        *error = at_record(file, in.number()) + "a data set header beyond the " +
                 std::to_string(run.data_sets.size()) + " data sets of GEOMETRY";
        return false;
    }
    return true;
}

bool read_lineplot_files(const std::string& results_path, const std::string& geometry_path,
                         LineplotRun& run, std::string* error) {
    // The results first: they are what the user named.
    std::string results_text, geometry_text, why;
    if (!read_file_text(results_path, results_text, why)) {
        *error = results_path + ": cannot be read (" + why + ")";
        return false;
    }
    if (!read_file_text(geometry_path, geometry_text, why)) {
        *error = geometry_path + ": cannot be read (" + why + ")";
        return false;
    }
    std::vector<DataSetGeometry> geometry;
    // GEOMETRY has to be parsed before the results, because its counts tell which value each
    // results record holds.
    if (!read_geometry(geometry_text, geometry_path, geometry, error)) return false;
    return read_results(results_text, results_path, std::move(geometry), run, error);
}

}  // namespace hydran::view
