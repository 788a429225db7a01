// The record engine's source and sink on a file unit: the lines a read
// takes from a unit, and the way a record goes out to it.
#pragma once

#include <cstdio>
#include <functional>
#include <string>
#include <string_view>

#include "records/engine.h"
#include "records/file_unit.h"

namespace hydran {

// The records of an input unit (or of the console, whose end of input
// reads as empty lines). A record read ahead is given first.
class UnitSource : public RecordSource {
public:
    UnitSource(std::FILE* stream, FileUnit& unit, bool console);
    ~UnitSource() override;
    bool next(std::string_view& record) override;

    // A fault of the read that the engine does not see: a record holding a
    // control character is not read at all, and `fault` then says where.
    void tell_control_character(ReadFault& fault) const;

    bool keep_first = false;  // read ahead: the first record is kept
    bool kept = false;
    std::string first_record;

private:
    std::FILE* stream_;
    FileUnit& unit_;
    bool console_;
    std::string given_;  // the record read ahead, while the engine reads it
    int bad_column_ = 0;
    int bad_character_ = 0;
};

// A record goes out in one piece: into the unit's buffer, where it is
// committed as a whole, or to a stream in one call.
class UnitSink : public RecordSink {
public:
    UnitSink(std::FILE* stream, bool carriage_control, bool& pending_line)
        : stream_(stream), carriage_control_(carriage_control), pending_line_(pending_line) {}
    UnitSink(UnitBuffer& buffer, bool carriage_control, bool& pending_line)
        : buffer_(&buffer), carriage_control_(carriage_control), pending_line_(pending_line) {}
    void put(std::string_view record) override;

private:
    void emit(std::string_view lead, std::string_view body, std::string_view end);

    std::FILE* stream_ = nullptr;
    UnitBuffer* buffer_ = nullptr;
    bool carriage_control_;
    bool& pending_line_;
};

// Files collect their records in the unit's buffer; a stream without a
// file descriptor (given by a test) is written through.
UnitSink sink_of(FileUnit& unit, std::FILE* stream);

// Passes every record on, and shows it to the report's watcher.
class WatchedSink : public RecordSink {
public:
    WatchedSink(RecordSink& sink, const std::function<void(std::string_view)>& watch)
        : sink_(sink), watch_(watch) {}
    void put(std::string_view record) override {
        sink_.put(record);
        watch_(record);
    }

private:
    RecordSink& sink_;
    const std::function<void(std::string_view)>& watch_;
};

}  // namespace hydran
