#pragma once

#include "KeyboardPlatform.h"

#include <QStringList>

#include <optional>

// What keys type under a list of translators, searched in list order. Layout translation
// of the shortcuts and the auto-paste key lookup both answer through these, so that they
// always agree.
namespace pinora::KeyTranslation {

// Not empty, and no control, space or line-break character in it.
bool isPrintable(const QString& text);

// The key that types `character` (compared lower-cased): each translator in order, in the
// states none then command; within the first translator and state with a match, `preferred`
// when it is among the keys found, otherwise the lowest key code.
std::optional<quint32> keyCodeProducing(const QList<KeyTranslator>& translators,
                                        const QString& character,
                                        std::optional<quint32> preferred = std::nullopt);

// The distinct printable lower-cased texts `keyCode` types, for each translator in the
// states none then command, in order of first appearance.
QStringList characters(const QList<KeyTranslator>& translators, qint64 keyCode);

// The first printable text `keyCode` types with no modifier, case kept, or none.
std::optional<QString> label(const QList<KeyTranslator>& translators, qint64 keyCode);

// The text `keyCode` types in `state` under one translator; empty outside its key range.
QString translate(const KeyTranslator& translator, qint64 keyCode, KeyState state);

} // namespace pinora::KeyTranslation
