// What the input file holds, looked at before the run reads it, so that a
// file of another kind is named as what it is rather than failing at its
// first field.
#pragma once

#include <string>

namespace hydran {

// Whether the file begins as an INP network: its first line that is not
// blank and not a comment (';') opens a [SECTION]. A data file of card
// images begins with its control record, which never does.
bool begins_as_inp_network(const std::string& path);

}  // namespace hydran
