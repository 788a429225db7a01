#include "session/card_run.h"

#include <cstdio>
#include <cstdlib>
#include <new>

#include "eps/eps.h"
#include "network/exits.h"
#include "records/file_units.h"
#include "session/data_set.h"
#include "session/report_messages.h"

namespace hydran {

namespace {

// A stream over text in memory, or collecting text in memory, or taking
// text to nowhere; no file.
class MemoryStream {
public:
    // A stream over no bytes cannot be made: an empty text is read as a
    // line end alone, which holds no record either. The text is read where
    // it stands (the mode "r" writes nothing into it): a copy would be one
    // more card set held while the records are read.
    explicit MemoryStream(std::string_view text) {
        if (text.empty()) text = "\n";
        file_ = ::fmemopen(const_cast<char*>(text.data()), text.size(), "r");
    }
    MemoryStream() { file_ = ::open_memstream(&buffer_, &size_); }
    // A stream at its end from the start: no records at all, where a
    // blank line would be read as one.
    struct NoRecords {};
    explicit MemoryStream(NoRecords) {
        cookie_io_functions_t nothing{};
        nothing.read = [](void*, char*, std::size_t) { return ssize_t(0); };
        file_ = ::fopencookie(nullptr, "r", nothing);
    }
    // Text written to nowhere: a report that is not kept costs no memory.
    struct Discarding {};
    explicit MemoryStream(Discarding) {
        cookie_io_functions_t nowhere{};
        nowhere.write = [](void*, const char*, std::size_t size) { return ssize_t(size); };
        file_ = ::fopencookie(nullptr, "w", nowhere);
    }
    ~MemoryStream() {
        if (file_) std::fclose(file_);
        std::free(buffer_);
    }
    MemoryStream(const MemoryStream&) = delete;
    MemoryStream& operator=(const MemoryStream&) = delete;

    std::FILE* file() const { return file_; }
    // The stream goes to its new owner, who closes it.
    std::FILE* release() {
        std::FILE* f = file_;
        file_ = nullptr;
        return f;
    }
    std::string text() {
        if (!file_ || std::fflush(file_) != 0) return {};
        return std::string(buffer_ ? buffer_ : "", size_);
    }

private:
    std::FILE* file_ = nullptr;
    char* buffer_ = nullptr;
    std::size_t size_ = 0;
};

// Thrown by the solution watch to end a run after its first solution.
struct FirstSolutionDone {};

}  // namespace

std::string CardRunEnd::failure_text() const {
    std::string text;
    for (const std::string& m : messages) {
        if (!text.empty()) text += '\n';
        text += m;
    }
    if (!text.empty()) return text;
    if (no_data_set) return "the input holds no data set";
    text = single_blanks(console);
    while (!text.empty() && (text.back() == '\n' || text.back() == ' ')) text.pop_back();
    return text.empty() ? "the run ended without a message" : text;
}

namespace {

// The record without the blanks around it; empty for a blank record.
std::string_view trimmed_record(std::string_view record) {
    const std::size_t end = record.find_last_not_of(" \r\n");
    if (end == std::string_view::npos) return {};
    const std::size_t begin = record.find_first_not_of(' ');
    return record.substr(begin, end - begin + 1);
}

// The run of `model` in memory: `data_set` runs it on file units whose
// report and console are collected, after `attach_input` has given them
// whatever input the run has.
CardRunEnd run_in_memory(std::unique_ptr<Model> model, const CardRunOptions& options,
                         const std::function<void(FileUnits&)>& attach_input,
                         const std::function<void(Model&, FileUnits&, SolverWork&)>& data_set) {
    CardRunEnd end;
    MemoryStream report = options.keep_report ? MemoryStream() : MemoryStream(MemoryStream::Discarding{});
    MemoryStream console;
    if (!report.file() || !console.file()) throw std::bad_alloc();
    auto work = make_solver_work();
    {
        FileUnits io{FileUnits::InMemory{}};
        io.set_console(nullptr, console.file());
        attach_input(io);
        io.attach_output(UNIT_REPORT, report.file(), "report");
        if (options.record_selection) io.select_records(options.record_selection);
        io.watch_report([&](std::string_view record) {
            if (options.report_watch) options.report_watch(record);
            if (is_report_message(record)) end.messages.push_back(report_message_text(record));
            if (std::string_view line = trimmed_record(record); !line.empty()) end.last_line = line;
        });
        model->trial_work_left = options.trial_work_limit;
        model->solution_watch = [&](const Model& m) {
            if (options.solution_watch) options.solution_watch(m);
            if (options.first_solution_only) throw FirstSolutionDone{};
        };
        try {
            try {
                data_set(*model, io, *work);
            } catch (const MemoryShortage& shortage) {
                write_memory_shortage(io, shortage.bytes, shortage.what);
                error_exit();
            }
        } catch (const RunEnd& e) {
            end.kind = e.kind;
            end.analysis_stopped = e.analysis_stopped;
            if (model->pipe_count == 0) end.no_data_set = true;
            if (e.kind == RunEnd::Error) {
                try {
                    io.write(UNIT_REPORT, ERROR_EXIT_LAYOUT);
                } catch (const RunEnd&) {
                    // Memory streams do not fail short of memory.
                }
            }
        } catch (const FirstSolutionDone&) {
        }
        if (model->pipe_count != 0 && model->stop_flag != 0) end.data_error = true;
        end.tally = solver_tally(*work);
        end.input_records = io.records_read(UNIT_INPUT);
        io.watch_report({});
        io.close_all();
    }
    model->solution_watch = nullptr;
    if (options.keep_report) end.report = report.text();
    end.console = console.text();
    if ((options.prepare_only || options.input_only) && end.good()) {
        end.model = std::move(model);
        end.work = std::move(work);
    }
    return end;
}

}  // namespace

CardRunEnd run_card_images(std::string_view text, const std::string& name, const CardRunOptions& options) {
    MemoryStream input(text);
    if (!input.file()) throw std::bad_alloc();
    auto model = std::make_unique<Model>();
    if (options.before_input) options.before_input(*model);
    DataSetSteps steps;
    steps.after_input = options.after_input;
    steps.stop_before_analysis = options.prepare_only;
    steps.stop_after_input = options.input_only;
    return run_in_memory(
        std::move(model), options, [&](FileUnits& io) { io.attach_input(UNIT_INPUT, input.release(), name); },
        [&](Model& m, FileUnits& io, SolverWork& work) { run_data_set(m, io, work, steps); });
}

CardRunEnd run_read_data_set(const Model& read, const CardRunOptions& options) {
    DataSetSteps steps;
    steps.after_input = options.after_input;
    steps.stop_before_analysis = options.prepare_only;
    return run_in_memory(
        std::make_unique<Model>(read), options, [](FileUnits&) {},
        [&](Model& m, FileUnits& io, SolverWork& work) { run_read_data_set(m, io, work, steps); });
}

CardRunEnd run_prepared_data_set(std::unique_ptr<Model> prepared, std::string_view later_records, long records_before,
                                 const std::string& name, const CardRunOptions& options) {
    MemoryStream input = later_records.empty() ? MemoryStream(MemoryStream::NoRecords{}) : MemoryStream(later_records);
    if (!input.file()) throw std::bad_alloc();
    return run_in_memory(
        std::move(prepared), options,
        [&](FileUnits& io) { io.attach_input(UNIT_INPUT, input.release(), name, records_before); },
        [](Model& m, FileUnits& io, SolverWork& work) { run_simulations(m, io, work); });
}

}  // namespace hydran
