// A data file read with the program's own input, data set by data set, for
// the way back to INP: the report the input writes goes nowhere, and its
// last line is kept, which says why the input stopped. No scratch file is
// made and no file is read but the data file named.
#pragma once

#include <cstdio>
#include <string>

#include "network/model.h"
#include "records/file_units.h"

namespace hydran::inp {

class CardReader {
public:
    // Over the data file at `path`; opened() is false when it cannot be
    // read, with the system's reason in why_not_opened().
    explicit CardReader(const std::string& path);
    ~CardReader();
    CardReader(const CardReader&) = delete;
    CardReader& operator=(const CardReader&) = delete;
    CardReader(CardReader&&) = delete;

    bool opened() const { return opened_; }
    const std::string& why_not_opened() const { return why_not_opened_; }
    FileUnits& io() { return io_; }
    // The last report record that is not blank, without its leading and
    // trailing blanks; empty when there is none.
    const std::string& last_report_line() const { return last_line_; }

private:
    // The input unit reads `input` (which it closes); the report and the
    // console go nowhere.
    void attach(std::FILE* input, const std::string& name);

    FileUnits io_{FileUnits::InMemory{}};
    std::FILE* discard_ = nullptr;
    bool opened_ = false;
    std::string why_not_opened_;
    std::string last_line_;
};

// The records of one data set, from the control record to the first
// simulation record, as a run reads them (RunEnd ends the input).
void read_data_set_records(Model& m, FileUnits& io);

}  // namespace hydran::inp
