// Oracle's aggregates that order the rows of a group, as the dialect writes them (see its rewrite
// of LISTAGG and KEEP for the options). The values of a group are kept with their keys, and
// answered from in the keys' order when the group ends; as analytic functions they answer for
// each row's window.
//
// BM_LISTAGG(value, separator, 'options', 'indicator', key, …): LISTAGG. Nulls are left out.
// Oracle's result is a VARCHAR2 of at most 4000 bytes: past that, ON OVERFLOW ERROR raises
// ORA-01489 and TRUNCATE keeps the whole values that fit before the indicator and the count of
// those left out.
//
// BM_KEEP('FUNCTION', 'options', value, key, …): MIN, MAX, SUM, AVG, COUNT, VARIANCE or STDDEV
// of the rows whose keys rank first (options F) or last (L) in the keys' order.

#include "db/embedded/FunctionGuard.h"
#include "db/embedded/Moments.h"
#include "db/embedded/OracleFunctions.h"
#include "db/embedded/SqlNumbers.h"
#include "db/embedded/SqlValues.h"

#include <algorithm>
#include <string>
#include <vector>

namespace bm::db {

namespace {

constexpr std::size_t kMaxBytes = 4000;

// A sort key as Oracle compares it: null, a number or text (by its bytes).
struct Key {
    int type = SQLITE_NULL;
    double number = 0;
    std::string text;
};

struct Entry {
    std::string value; // LISTAGG's text; BM_KEEP's value as Oracle's number text or text
    Key sortValue;     // BM_KEEP's value, compared as MIN and MAX compare
    std::vector<Key> keys;
};

struct Group {
    std::vector<Entry> entries;
    // As the call gives them with every row.
    std::string separator, options, indicator;
};

Key keyOf(sqlite3_value *v) {
    Key key;
    if (isNullish(v))
        return key;
    const int type = sqlite3_value_numeric_type(v);
    if (type == SQLITE_INTEGER || type == SQLITE_FLOAT) {
        key.type = SQLITE_FLOAT;
        key.number = sqlite3_value_double(v);
    } else {
        key.type = SQLITE_TEXT;
        key.text = textOf(v);
    }
    return key;
}

// The value as LISTAGG writes it: a number as Oracle's TO_CHAR does.
std::string valueText(sqlite3_value *v) {
    const int type = sqlite3_value_type(v);
    if (type == SQLITE_INTEGER || type == SQLITE_FLOAT)
        return numberArgument(v)->oracleText();
    return std::string(textOf(v));
}

Group *groupOf(sqlite3_context *ctx, bool make) {
    auto **slot = static_cast<Group **>(sqlite3_aggregate_context(ctx, make ? sizeof(Group *) : 0));
    if (!slot)
        return nullptr;
    if (!*slot && make)
        *slot = new Group;
    return *slot;
}

// The value at argument at and the keys from argument keysFrom on.
Entry entryOf(int argc, sqlite3_value **argv, int at, int keysFrom) {
    Entry entry{valueText(argv[at]), keyOf(argv[at]), {}};
    for (int k = keysFrom; k < argc; ++k)
        entry.keys.push_back(keyOf(argv[k]));
    return entry;
}

bool sameKey(const Key &a, const Key &b) {
    return a.type == b.type && a.number == b.number && a.text == b.text;
}

// The entry of a row leaving an analytic window goes from its group.
void removeEntry(Group &group, const Entry &gone) {
    const auto same = [&](const Entry &e) {
        if (e.value != gone.value || e.keys.size() != gone.keys.size())
            return false;
        for (std::size_t k = 0; k < e.keys.size(); ++k)
            if (!sameKey(e.keys[k], gone.keys[k]))
                return false;
        return true;
    };
    const auto it = std::find_if(group.entries.begin(), group.entries.end(), same);
    if (it != group.entries.end())
        group.entries.erase(it);
}

// The group a row goes to, made with the first row; null (and the statement failed) when
// there is no memory for it.
Group *startedGroup(sqlite3_context *ctx) {
    Group *group = groupOf(ctx, true);
    if (!group)
        sqlite3_result_error_nomem(ctx);
    return group;
}

void listaggStep(sqlite3_context *ctx, int argc, sqlite3_value **argv) {
    Group *group = argc < 4 ? nullptr : startedGroup(ctx);
    if (!group)
        return;
    if (group->options.empty()) {
        group->separator = isNullish(argv[1]) ? std::string() : valueText(argv[1]);
        group->options = textOf(argv[2]);
        group->indicator = isNullish(argv[3]) ? std::string() : std::string(textOf(argv[3]));
    }
    if (!isNullish(argv[0]))
        group->entries.push_back(entryOf(argc, argv, 0, 4));
}

// The row leaving an analytic window: its entry goes.
void listaggInverse(sqlite3_context *ctx, int argc, sqlite3_value **argv) {
    if (argc < 4 || isNullish(argv[0]))
        return;
    if (Group *group = groupOf(ctx, false))
        removeEntry(*group, entryOf(argc, argv, 0, 4));
}

// Key k of a before key k of b, as the options order them (A or D, then F or L for nulls).
bool keyBefore(const Key &a, const Key &b, char direction, char nulls) {
    if (a.type == SQLITE_NULL || b.type == SQLITE_NULL) {
        if (a.type == b.type)
            return false;
        return (a.type == SQLITE_NULL) == (nulls == 'F');
    }
    int order;
    if (a.type != b.type)
        order = a.type == SQLITE_FLOAT ? -1 : 1; // numbers before text, as SQLite sorts them
    else if (a.type == SQLITE_FLOAT)
        order = a.number < b.number ? -1 : a.number > b.number ? 1 : 0;
    else
        order = a.text.compare(b.text);
    return direction == 'D' ? order > 0 : order < 0;
}

// Entry a before entry b in the order of their keys, each key's letters in options from
// keyLetters on.
bool entryBefore(const Entry &a, const Entry &b, const std::string &options,
                 std::size_t keyLetters) {
    for (std::size_t k = 0; k < a.keys.size() && k < b.keys.size(); ++k) {
        const std::size_t at = keyLetters + 2 * k;
        const char direction = at < options.size() ? options[at] : 'A';
        const char nulls = at + 1 < options.size() ? options[at + 1] : 'L';
        if (keyBefore(a.keys[k], b.keys[k], direction, nulls))
            return true;
        if (keyBefore(b.keys[k], a.keys[k], direction, nulls))
            return false;
    }
    return false;
}

std::string joined(Group &group) {
    const std::string &options = group.options;
    std::vector<Entry> entries = group.entries;
    std::stable_sort(entries.begin(), entries.end(),
                     [&](const Entry &a, const Entry &b) { return entryBefore(a, b, options, 3); });
    if (!options.empty() && options[0] == 'D') {
        // DISTINCT: each value once, where it first comes in the order.
        std::vector<Entry> once;
        for (Entry &e : entries)
            if (std::none_of(once.begin(), once.end(),
                             [&](const Entry &o) { return o.value == e.value; }))
                once.push_back(std::move(e));
        entries = std::move(once);
    }
    std::string out;
    for (std::size_t i = 0; i < entries.size(); ++i) {
        if (i)
            out += group.separator;
        out += entries[i].value;
    }
    if (out.size() <= kMaxBytes)
        return out;
    if (options.size() < 3 || options[1] != 'T')
        throw NumberError("ORA-01489: result of string concatenation is too long");
    // TRUNCATE: whole values while they fit with the separator, the indicator and the count.
    for (std::size_t kept = entries.size(); kept-- > 0;) {
        std::string part;
        for (std::size_t i = 0; i < kept; ++i)
            part += (i ? group.separator : std::string()) + entries[i].value;
        const std::string tail =
            group.separator + group.indicator +
            (options[2] == 'C' ? "(" + std::to_string(entries.size() - kept) + ")" : "");
        if (part.size() + tail.size() <= kMaxBytes)
            return part + tail;
    }
    return group.indicator;
}

void listaggValue(sqlite3_context *ctx) {
    Group *group = groupOf(ctx, false);
    if (!group || group->entries.empty()) {
        sqlite3_result_null(ctx);
        return;
    }
    try {
        const std::string out = joined(*group);
        sqlite3_result_text(ctx, out.data(), static_cast<int>(out.size()), SQLITE_TRANSIENT);
    } catch (const std::exception &e) {
        sqlite3_result_error(ctx, e.what(), -1);
    }
}

void listaggFinal(sqlite3_context *ctx) {
    listaggValue(ctx);
    delete groupOf(ctx, false);
}

void keepStep(sqlite3_context *ctx, int argc, sqlite3_value **argv) {
    Group *group = argc < 3 ? nullptr : startedGroup(ctx);
    if (!group)
        return;
    if (group->options.empty()) {
        group->separator = textOf(argv[0]); // the function
        group->options = textOf(argv[1]);
    }
    group->entries.push_back(entryOf(argc, argv, 2, 3));
}

void keepInverse(sqlite3_context *ctx, int argc, sqlite3_value **argv) {
    if (argc < 3)
        return;
    if (Group *group = groupOf(ctx, false))
        removeEntry(*group, entryOf(argc, argv, 2, 3));
}

// The function over the values of the rows that rank first (or last) by their keys.
void keepValue(sqlite3_context *ctx) {
    Group *group = groupOf(ctx, false);
    const std::string function = group ? group->separator : std::string();
    if (!group || group->entries.empty()) {
        if (function == "COUNT")
            sqlite3_result_int(ctx, 0);
        else
            sqlite3_result_null(ctx);
        return;
    }
    try {
        const std::string &options = group->options;
        const bool first = options.empty() || options[0] == 'F';
        // The rank kept: the first entry in the order, or the last.
        const Entry *kept = &group->entries.front();
        for (const Entry &e : group->entries)
            if (first ? entryBefore(e, *kept, options, 1) : entryBefore(*kept, e, options, 1))
                kept = &e;
        std::vector<const Entry *> rows;
        for (const Entry &e : group->entries)
            if (!entryBefore(e, *kept, options, 1) && !entryBefore(*kept, e, options, 1) &&
                e.sortValue.type != SQLITE_NULL)
                rows.push_back(&e);
        if (function == "COUNT") {
            sqlite3_result_int64(ctx, static_cast<sqlite3_int64>(rows.size()));
            return;
        }
        if (rows.empty()) {
            sqlite3_result_null(ctx);
            return;
        }
        if (function == "MIN" || function == "MAX") {
            const Entry *best = rows.front();
            for (const Entry *e : rows)
                if (function == "MIN" ? keyBefore(e->sortValue, best->sortValue, 'A', 'L')
                                      : keyBefore(best->sortValue, e->sortValue, 'A', 'L'))
                    best = e;
            if (best->sortValue.type == SQLITE_FLOAT)
                resultNumber(ctx, *OracleNumber::parse(best->value));
            else
                sqlite3_result_text(ctx, best->value.data(), static_cast<int>(best->value.size()),
                                    SQLITE_TRANSIENT);
            return;
        }
        // SUM, AVG, VARIANCE, STDDEV: of numbers.
        std::vector<OracleNumber> numbers;
        for (const Entry *e : rows) {
            const auto n = OracleNumber::parse(e->value);
            if (!n)
                throw NumberError("ORA-01722: invalid number");
            numbers.push_back(*n);
        }
        OracleNumber sum = OracleNumber::whole(0);
        for (const OracleNumber &n : numbers)
            sum = sum + n;
        const OracleNumber count = OracleNumber::whole(static_cast<long long>(numbers.size()));
        if (function == "SUM") {
            resultNumber(ctx, sum);
            return;
        }
        const OracleNumber mean = OracleNumber::divide(sum, count);
        if (function == "AVG") {
            resultNumber(ctx, mean);
            return;
        }
        // Oracle's VARIANCE and STDDEV are of a sample: 0 for one row.
        Moments moments;
        for (const OracleNumber &n : numbers)
            moments.add(n);
        if (function == "VARIANCE")
            resultNumber(ctx, *moments.variance(Moments::Kind::Oracle));
        else
            resultBinaryNumber(ctx, *moments.deviation(Moments::Kind::Oracle));
    } catch (const std::exception &e) {
        sqlite3_result_error(ctx, e.what(), -1);
    }
}

void keepFinal(sqlite3_context *ctx) {
    keepValue(ctx);
    delete groupOf(ctx, false);
}

} // namespace

void registerOrderedAggregates(sqlite3 *db) {
    sqlite3_create_window_function(db, "BM_KEEP", -1, SQLITE_UTF8, nullptr, guarded<keepStep>,
                                   keepFinal, keepValue, guarded<keepInverse>, nullptr);
    sqlite3_create_window_function(db, "BM_LISTAGG", -1, SQLITE_UTF8, nullptr, guarded<listaggStep>,
                                   listaggFinal, listaggValue, guarded<listaggInverse>, nullptr);
}

} // namespace bm::db
