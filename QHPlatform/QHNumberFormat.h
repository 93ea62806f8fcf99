#pragma once
// A locale's number format through ICU: reading a whole text as a number and writing a number
// the way the locale writes it. One is made for each use; none is shared between threads.

#include <QString>

#include <memory>
#include <optional>

class QHNumberFormat {
public:
    enum class Style {
        decimal,
        currency,
        // The locale's plain pattern, without a style asked for.
        standard,
        // The number in words ("twenty-one").
        spellOut,
    };

    QHNumberFormat(Style style, const QString &localeName);
    ~QHNumberFormat();
    QHNumberFormat(const QHNumberFormat &) = delete;
    QHNumberFormat &operator=(const QHNumberFormat &) = delete;

    bool isValid() const;
    // The number the whole text names; none when characters are left over.
    std::optional<double> parse(const QString &text) const;
    // Empty when ICU writes nothing.
    QString format(double value) const;

    void setMaximumFractionDigits(int digits);
    void setGroupingUsed(bool used);
    // The locale's symbols; empty when it has none.
    QString decimalSeparator() const;
    QString groupingSeparator() const;

private:
    struct Impl;
    std::unique_ptr<Impl> d;
};
