/*
 * Turns map rows into a lookup from an element's kind and number to its INP id. The rows come from
 * an import or from the map file beside the input; both ways end in ids_of_map_rows.
 */
#include "driver/map_ids.h"

#include <fstream>
#include <map>
#include <memory>
#include <sstream>
#include <utility>

#include "inp/file_names.h"

namespace hydran {

ElementIdOf ids_of_map_rows(const std::vector<inp::MapRow>& rows) {
    // Shared, so that copies of the returned function use one table, which does not depend on
    // `rows` afterwards.
    auto ids = std::make_shared<std::map<std::pair<std::string, int>, std::string>>();
    // Of two rows with the same kind and number the first is kept.
    for (const inp::MapRow& r : rows) ids->emplace(std::make_pair(r.kind, r.number), r.id);
    return [ids](const std::string& kind, int number) {
        auto it = ids->find({kind, number});
        return it == ids->end() ? std::string() : it->second;
    };
}

ElementIdOf ids_of_map_file_beside(const std::string& input) {
    const std::string path = inp::without_extension(input) + ".map.csv";
    std::ifstream file(path, std::ios::binary);
    if (!file) return {};
    std::ostringstream text;
    text << file.rdbuf();
    std::vector<inp::MapRow> rows;
    std::string error;
    if (!inp::parse_map_file(
            text.str(), path, [&](inp::MapRow&& r) { rows.push_back(std::move(r)); return std::string(); }, &error))
        return {};
    return ids_of_map_rows(rows);
}

}  // namespace hydran
