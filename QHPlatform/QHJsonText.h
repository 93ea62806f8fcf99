#pragma once
// The one pretty printer of our JSON settings files: members of every object in ascending key
// order, one member or item per line, two spaces of indentation per level, " : " between a key
// and its value, "/" written as "\/". Whole numbers are written without a fraction. And the error
// of reading or writing such a document, with the sentence that says where it went wrong.

#include "QHPlatform/QHError.h"

#include <QByteArray>
#include <QJsonObject>
#include <QJsonValue>
#include <QString>

#include <span>
#include <utility>

namespace QHJsonText {

// A value that is not finite is written as null; encoders refuse such values before they get here.
QByteArray pretty(const QJsonValue &value);

} // namespace QHJsonText

class QHJsonCodingError : public QHError {
public:
    enum class Case {
        // A value of another JSON type, or an object of the wrong shape.
        typeMismatch,
        missingKey,
        // The right JSON type holding a value the format does not know.
        corruptedData,
        // A value that JSON cannot hold (a number that is not finite); nothing is written.
        invalidValue,
    };

    QHJsonCodingError(Case errorCase, QString description)
        : m_case(errorCase)
        , m_description(std::move(description))
    {
    }
    Case errorCase() const { return m_case; }
    QString errorDescription() const override { return m_description; }

private:
    Case m_case;
    QString m_description;
};

namespace QHJsonTagged {

// The case of a tagged value: an object with exactly one member named after a case, holding an
// object of the case's values. Members that name no case are not counted. Gives the case's index
// in the list and its object; throws QHJsonCodingError (a type mismatch, "Invalid number of keys
// found, expected one." when not exactly one member names a case).
std::pair<qsizetype, QJsonObject> caseOf(const QJsonValue &json, std::span<const char16_t *const> cases);
// The tagged value of the case with its object.
QJsonObject object(QStringView caseName, const QJsonObject &payload);

} // namespace QHJsonTagged
