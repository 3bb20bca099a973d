#pragma once

#include "lookup/lookupmapping.h"

#include <QJsonObject>
#include <QJsonValue>

// The mappings of the JSON services. Every text passes through RepairText
// except dates, page counts and prices.
namespace LookupMapping {

MappingOutcome ShowGoogleAnswer(const QJsonObject& object, LookupState& state, LookupResult& r);
MappingOutcome ShowOpenLibraryAnswer(const QJsonObject& object, LookupState& state, LookupResult& r);
MappingOutcome ShowCommunityAnswer(const QJsonObject& object, LookupState& state, LookupResult& r);

// A JSON value as text: strings as they are, numbers without a needless
// fraction, anything else empty.
QString jsonText(const QJsonValue& value);

} // namespace LookupMapping
