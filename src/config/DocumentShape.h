#pragma once

#include <QByteArray>
#include <QString>
#include <optional>

// Bounds on what one read of app.config may cost. For most documents the XML
// reader's work follows the size of the file, but a few shapes make it grow
// far faster: entities referenced many times (each reference stays under the
// reader's own per-reference limit, the total does not), many attributes on
// one element (the reader compares each with every other), many attribute
// declarations (looked through at every element) and very deep nesting. A file
// with such a shape beyond these bounds is refused before the reader runs.
namespace config {

inline constexpr int MaxAttributesPerElement = 64; // namespace declarations included
inline constexpr int MaxElementDepth = 256;
inline constexpr int MaxAttributeDeclarations = 64;
// The text all entity references of one document may add, in characters: as
// much as the document itself holds, and at least this much.
inline constexpr qsizetype MinExpansionAllowance = 64 * 1024;

// The text of the document as the XML reader decodes it.
QString decodeDocument(const QByteArray &source);

struct ShapeFault
{
    QString reason;
    qint64 line = 0; // in the file; for a fault inside an entity's text, the line of the reference
};

// Walks the document as the XML reader will (the same entities expanded in
// the same places) and returns the first place where it passes a bound, or
// where the reader would pass `entityExpansionLimit` in one reference.
// Time and memory follow the size of the document and of the allowance.
std::optional<ShapeFault> findShapeFault(const QByteArray &source, int entityExpansionLimit);

} // namespace config
