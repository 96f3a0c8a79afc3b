// The engine's helpers for recursive WITH queries: the path of a row's ancestors (to find a
// cycle) and the key that orders rows depth first or breadth first for SEARCH.

#include "db/embedded/FunctionGuard.h"
#include "db/embedded/OracleFunctions.h"
#include "db/embedded/SqlNumbers.h"
#include "db/embedded/SqlValues.h"

#include <bit>
#include <cstdint>
#include <cstring>
#include <string>

namespace bm::db {

namespace {

constexpr char kRowEnd = '\x1e', kFieldEnd = '\x1f';

// A row's values as one text, the same for values Oracle holds equal (1 and 1.0; two nulls,
// as cycle detection takes them).
std::string rowKey(int argc, sqlite3_value **argv) {
    std::string key;
    for (int i = 0; i < argc; ++i) {
        const int type = sqlite3_value_type(argv[i]);
        std::string text;
        if (type == SQLITE_NULL) {
            key += 'N';
        } else if (type == SQLITE_INTEGER || type == SQLITE_FLOAT) {
            key += '9';
            text = numberArgument(argv[i])->text();
        } else {
            key += type == SQLITE_BLOB ? 'B' : 'T';
            text.assign(static_cast<const char *>(sqlite3_value_blob(argv[i])),
                        static_cast<std::size_t>(sqlite3_value_bytes(argv[i])));
        }
        for (char c : text) {
            if (c == kRowEnd || c == kFieldEnd || c == '\\')
                key += '\\';
            key += c;
        }
        key += kFieldEnd;
    }
    return key;
}

bool inPath(sqlite3_value *path, const std::string &key) {
    if (sqlite3_value_type(path) == SQLITE_NULL)
        return false;
    const std::string_view ancestors = textOf(path);
    return ancestors.find(kRowEnd + key + kRowEnd) != std::string_view::npos;
}

// BM_CYCLE_PATH(ancestors, fail, values…): the path with this row's values added; when the
// row repeats an ancestor and fail is 1, ORA-32044.
void cyclePathFunction(sqlite3_context *ctx, int argc, sqlite3_value **argv) {
    const std::string key = rowKey(argc - 2, argv + 2);
    if (sqlite3_value_int(argv[1]) != 0 && inPath(argv[0], key))
        throw NumberError("ORA-32044: cycle detected while executing recursive WITH query");
    std::string path = sqlite3_value_type(argv[0]) == SQLITE_NULL ? std::string(1, kRowEnd)
                                                                  : std::string(textOf(argv[0]));
    path += key;
    path += kRowEnd;
    resultText(ctx, path);
}

// BM_IN_PATH(ancestors, values…): 1 when the values repeat an ancestor's.
void inPathFunction(sqlite3_context *ctx, int argc, sqlite3_value **argv) {
    sqlite3_result_int(ctx, inPath(argv[0], rowKey(argc - 1, argv + 1)) ? 1 : 0);
}

// BM_SEARCH_KEY(parent key, directions, values…): the parent's key followed by this row's
// values in an encoding whose byte order is the values' order (A ascending, D descending; in
// small letters when nulls come first). A parent's key begins its children's, so ordering by
// the key puts every row before its children and after its earlier siblings' subtrees.
void searchKeyFunction(sqlite3_context *ctx, int argc, sqlite3_value **argv) {
    std::string key;
    if (sqlite3_value_type(argv[0]) != SQLITE_NULL)
        key.assign(static_cast<const char *>(sqlite3_value_blob(argv[0])),
                   static_cast<std::size_t>(sqlite3_value_bytes(argv[0])));
    const std::string_view directions = textOf(argv[1]);
    for (int i = 2; i < argc; ++i) {
        const char direction = static_cast<std::size_t>(i - 2) < directions.size()
                                   ? directions[static_cast<std::size_t>(i - 2)]
                                   : 'A';
        const bool descending = direction == 'D' || direction == 'd';
        const bool nullsFirst = direction == 'a' || direction == 'd';
        const int type = sqlite3_value_type(argv[i]);
        if (type == SQLITE_NULL) {
            key += nullsFirst ? '\x01' : '\xfe';
            continue;
        }
        std::string code;
        if (type == SQLITE_INTEGER || type == SQLITE_FLOAT) {
            // The double's bits, turned so that their unsigned order is the numbers' order.
            auto bits = std::bit_cast<std::uint64_t>(sqlite3_value_double(argv[i]));
            bits = (bits >> 63) != 0 ? ~bits : bits | (1ULL << 63);
            code += '\x10';
            for (int b = 7; b >= 0; --b)
                code += static_cast<char>((bits >> (8 * b)) & 0xff);
        } else {
            code += '\x20';
            const auto *bytes = static_cast<const char *>(sqlite3_value_blob(argv[i]));
            for (int b = 0; b < sqlite3_value_bytes(argv[i]); ++b) {
                code += bytes[b];
                if (bytes[b] == '\0')
                    code += '\xff';
            }
            code += std::string(2, '\0');
        }
        if (descending)
            for (char &c : code)
                c = static_cast<char>(~static_cast<unsigned char>(c));
        key += code;
    }
    sqlite3_result_blob(ctx, key.data(), static_cast<int>(key.size()), SQLITE_TRANSIENT);
}

} // namespace

void registerRecursionFunctions(sqlite3 *db) {
    addScalarFunction(db, "BM_CYCLE_PATH", -1, guarded<cyclePathFunction>);
    addScalarFunction(db, "BM_IN_PATH", -1, guarded<inPathFunction>);
    addScalarFunction(db, "BM_SEARCH_KEY", -1, guarded<searchKeyFunction>);
}

} // namespace bm::db
