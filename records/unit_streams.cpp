// The record engine's source and sink on a file unit.
#include "records/unit_streams.h"

#include <cstring>

namespace hydran {

UnitSource::UnitSource(std::FILE* stream, FileUnit& unit, bool console)
    : stream_(stream), unit_(unit), console_(console) {
    records_read = unit.input.records;
}

UnitSource::~UnitSource() { unit_.input.records = records_read; }

bool UnitSource::next(std::string_view& record) {
    if (unit_.input.kept_record) {
        // The record read ahead; the unit holds it until the next read.
        given_ = std::move(*unit_.input.kept_record);
        unit_.input.kept_record.reset();
        record = given_;
    } else if (!unit_.input.read(stream_, record)) {
        if (!console_) return false;
        record = {};  // the console's end of input reads as an empty line
    }
    ++records_read;
    if (keep_first && !kept) {
        first_record.assign(record);
        kept = true;
    }
    // A tab or another control character would be taken for one column
    // and shift every field after it: such a record is not read at all.
    if (!console_) {
        if (int column = control_character_column(record)) {
            bad_column_ = column;
            bad_character_ = static_cast<unsigned char>(record[std::size_t(column - 1)]);
            return false;
        }
    }
    return true;
}

void UnitSource::tell_control_character(ReadFault& fault) const {
    if (bad_column_ == 0) return;
    fault.kind = ReadFault::ControlCharacter;
    fault.column = bad_column_;
    fault.character = bad_character_;
}

void UnitSink::emit(std::string_view lead, std::string_view body, std::string_view end) {
    if (buffer_) {
        if (char* at = buffer_->room(lead.size() + body.size() + end.size())) {
            for (std::string_view part : {lead, body, end}) {
                if (part.empty()) continue;
                std::memcpy(at, part.data(), part.size());
                at += part.size();
            }
        } else {
            buffer_->append(lead);
            buffer_->append(body);
            buffer_->append(end);
        }
        buffer_->commit();
        return;
    }
    char line[256];
    std::size_t n = lead.size() + body.size() + end.size();
    if (n <= sizeof line) {
        // An empty part may have no storage (a null data pointer), which
        // memcpy must not be given.
        char* at = line;
        for (std::string_view part : {lead, body, end}) {
            if (part.empty()) continue;
            std::memcpy(at, part.data(), part.size());
            at += part.size();
        }
        std::fwrite(line, 1, n, stream_);
    } else {
        std::fwrite(lead.data(), 1, lead.size(), stream_);
        std::fwrite(body.data(), 1, body.size(), stream_);
        std::fwrite(end.data(), 1, end.size(), stream_);
    }
}

void UnitSink::put(std::string_view record) {
    if (!carriage_control_) {
        // The usual record: a line of a file, straight into its buffer.
        if (buffer_) {
            if (char* at = buffer_->room(record.size() + 1)) {
                if (!record.empty()) std::memcpy(at, record.data(), record.size());
                at[record.size()] = '\n';
                buffer_->commit();
                return;
            }
        }
        emit({}, record, "\n");
        return;
    }
    // Carriage control: the first character says how this record follows
    // the one before, so the line end of each record is written only when
    // the next one comes.
    char control = record.empty() ? ' ' : record[0];
    std::string_view body = record.empty() ? record : record.substr(1);
    const char* lead;
    if (pending_line_) {
        lead = control == '0' ? "\n\n" : control == '1' ? "\n\f" : control == '+' ? "\r" : "\n";
    } else {
        lead = control == '0' ? "\n" : control == '1' ? "\f" : "";
    }
    emit(lead, body, {});
    pending_line_ = true;
}

UnitSink sink_of(FileUnit& unit, std::FILE* stream) {
    if (unit.buffer.attached()) return UnitSink(unit.buffer, unit.carriage_control(), unit.pending_line);
    return UnitSink(stream, unit.carriage_control(), unit.pending_line);
}

}  // namespace hydran
