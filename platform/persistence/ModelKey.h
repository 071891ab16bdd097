#pragma once

#include "SqlValue.h"

#include <QList>
#include <QString>

#include <algorithm>
#include <array>
#include <functional>
#include <memory>
#include <tuple>
#include <utility>

namespace pinora {

// Each stored row type describes itself with a specialisation: its table, its column
// names and a tuple of member pointers, all in schema order.
template <typename Row> struct RowFields;

namespace detail {
template <typename Row, typename F, std::size_t... I>
void visitField(Row& row, int index, F&& f, std::index_sequence<I...>)
{
    constexpr auto& fields = RowFields<std::remove_const_t<Row>>::fields;
    (void)((index == int(I) ? (f(row.*std::get<I>(fields)), true) : false) || ...);
}
} // namespace detail

// Calls f with the field of `row` at `index`.
template <typename Row, typename F> void visitField(Row& row, int index, F&& f)
{
    constexpr auto count = std::tuple_size_v<
        std::remove_cvref_t<decltype(RowFields<std::remove_const_t<Row>>::fields)>>;
    detail::visitField(row, index, f, std::make_index_sequence<count>{});
}

// A condition on the records of one entity. It is kept twice, as SQL with bound
// parameters for the store and as a test for objects whose changes are not saved yet;
// the two agree, NULLs included.
template <typename Row> struct ModelPredicate {
    QString sql;
    std::vector<SqlValue> params;
    std::function<bool(const Row&)> test;

    static ModelPredicate constant(bool value)
    {
        return {value ? QStringLiteral("1") : QStringLiteral("0"), {}, [value](const Row&) {
                    return value;
                }};
    }

    friend ModelPredicate operator&&(ModelPredicate a, ModelPredicate b)
    {
        return combine(std::move(a), std::move(b), QStringLiteral(" AND "), true);
    }
    friend ModelPredicate operator||(ModelPredicate a, ModelPredicate b)
    {
        return combine(std::move(a), std::move(b), QStringLiteral(" OR "), false);
    }
    friend ModelPredicate operator!(ModelPredicate a)
    {
        auto test = std::move(a.test);
        return {QStringLiteral("NOT (") + a.sql + QLatin1Char(')'), std::move(a.params),
                [test](const Row& r) { return !test(r); }};
    }

private:
    static ModelPredicate combine(ModelPredicate a, ModelPredicate b, const QString& op, bool all)
    {
        ModelPredicate out;
        out.sql = QLatin1Char('(') + a.sql + QLatin1Char(')') + op + QLatin1Char('(') + b.sql +
                  QLatin1Char(')');
        out.params = std::move(a.params);
        out.params.insert(out.params.end(), std::make_move_iterator(b.params.begin()),
                          std::make_move_iterator(b.params.end()));
        out.test = [ta = std::move(a.test), tb = std::move(b.test), all](const Row& r) {
            return all ? (ta(r) && tb(r)) : (ta(r) || tb(r));
        };
        return out;
    }
};

// One step of a fetch's order; the store and in-memory sorts order NULL first when
// ascending, last when descending.
template <typename Row> struct SortDescriptor {
    int index = 0;
    const char* column = "";
    bool ascending = true;
};

// A stored property of a row type, usable in predicates, sort orders and property lists:
// CardKey::folderID == id && CardKey::deletedAt.isNull().
template <typename Row, typename T> struct ModelKey {
    int index;
    const char* column;
    T Row::*member;
    // How often the column holds NULL, when the data make it plain (most cards are not
    // deleted); 0 when unknown. Without statistics SQLite takes "IS NULL" on an indexed
    // column for a narrow condition and walks that index, all live cards, in preference
    // to the index of a handful of ids.
    double nullShare = 0;

    SqlValue valueIn(const Row& row) const { return SqlColumn<T>::toSql(row.*member); }

    template <typename V> ModelPredicate<Row> operator==(const V& value) const
    {
        const SqlValue p = SqlColumn<T>::toSql(T(value));
        if (std::holds_alternative<std::nullptr_t>(p))
            return isNull();
        return compare(QStringLiteral(" = ?"), p, [](int c) { return c == 0; });
    }
    // Unlike SQL's "<>", an absent value differs from every present one.
    template <typename V> ModelPredicate<Row> operator!=(const V& value) const
    {
        const SqlValue p = SqlColumn<T>::toSql(T(value));
        if (std::holds_alternative<std::nullptr_t>(p))
            return isNotNull();
        return compare(QStringLiteral(" IS NOT ?"), p, [](int c) { return c != 0; });
    }
    // Ordering comparisons never hold for an absent value.
    template <typename V> ModelPredicate<Row> operator<(const V& value) const
    {
        return ordered(QStringLiteral(" < ?"), value, [](int c) { return c < 0; });
    }
    template <typename V> ModelPredicate<Row> operator<=(const V& value) const
    {
        return ordered(QStringLiteral(" <= ?"), value, [](int c) { return c <= 0; });
    }
    template <typename V> ModelPredicate<Row> operator>(const V& value) const
    {
        return ordered(QStringLiteral(" > ?"), value, [](int c) { return c > 0; });
    }
    template <typename V> ModelPredicate<Row> operator>=(const V& value) const
    {
        return ordered(QStringLiteral(" >= ?"), value, [](int c) { return c >= 0; });
    }

    ModelPredicate<Row> isNull() const
    {
        const ModelKey key = *this;
        const QString sql = nullShare > 0 ? QStringLiteral("likelihood(%1 IS NULL, %2)")
                                                .arg(name(), QString::number(nullShare))
                                          : name() + QStringLiteral(" IS NULL");
        return {sql, {}, [key](const Row& r) {
                    return std::holds_alternative<std::nullptr_t>(key.valueIn(r));
                }};
    }
    ModelPredicate<Row> isNotNull() const { return !isNull(); }

    // Membership in a list of any length: the list is bound as one JSON array.
    template <typename V> ModelPredicate<Row> in(const QList<V>& values) const
    {
        auto sorted = std::make_shared<std::vector<SqlValue>>();
        sorted->reserve(values.size());
        for (const V& v : values)
            sorted->push_back(SqlColumn<T>::toSql(T(v)));
        const QString json = sqlJsonArray(*sorted);
        std::sort(sorted->begin(), sorted->end(),
                  [](const SqlValue& a, const SqlValue& b) { return compareSqlValues(a, b) < 0; });
        const ModelKey key = *this;
        return {name() + QStringLiteral(" IN (SELECT value FROM json_each(?))"),
                {SqlValue(json)},
                [key, sorted](const Row& r) {
                    return std::binary_search(sorted->begin(), sorted->end(), key.valueIn(r),
                                              [](const SqlValue& a, const SqlValue& b) {
                                                  return compareSqlValues(a, b) < 0;
                                              });
                }};
    }

    SortDescriptor<Row> ascending() const { return {index, column, true}; }
    SortDescriptor<Row> descending() const { return {index, column, false}; }

private:
    QString name() const { return QLatin1String(column); }

    template <typename Holds>
    ModelPredicate<Row> compare(const QString& op, const SqlValue& p, Holds holds) const
    {
        const ModelKey key = *this;
        return {name() + op, {p}, [key, p, holds](const Row& r) {
                    return holds(compareSqlValues(key.valueIn(r), p));
                }};
    }

    template <typename V, typename Holds>
    ModelPredicate<Row> ordered(const QString& op, const V& value, Holds holds) const
    {
        const SqlValue p = SqlColumn<T>::toSql(T(value));
        const ModelKey key = *this;
        return {name() + op, {p}, [key, p, holds](const Row& r) {
                    const SqlValue v = key.valueIn(r);
                    return !std::holds_alternative<std::nullptr_t>(v) &&
                           !std::holds_alternative<std::nullptr_t>(p) &&
                           holds(compareSqlValues(v, p));
                }};
    }
};

} // namespace pinora
