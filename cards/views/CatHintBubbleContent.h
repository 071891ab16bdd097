#pragma once

#include "DailyHint.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include <optional>

namespace pinora {

class KeyboardLayout;
class ShortcutStore;

// What the hint bubble says, and whether a click on it does anything: the tip of the day,
// or while cards are being picked, the number picked and how the order works. The text is
// styled (the count in bold); every piece of it is escaped.
class CatHintBubbleContent : public QObject {
    Q_OBJECT
    QML_ELEMENT
    // The selection summary instead of the tip.
    Q_PROPERTY(bool isSelection READ isSelection WRITE setSelection NOTIFY inputChanged)
    Q_PROPERTY(int count READ count WRITE setCount NOTIFY inputChanged)
    // The tip's raw value; an unknown value shows nothing.
    Q_PROPERTY(QString hint READ hint WRITE setHint NOTIFY inputChanged)
    // The shortcuts named by two tips, as the user has set them.
    Q_PROPERTY(QObject* shortcuts READ shortcuts WRITE setShortcuts NOTIFY inputChanged)
    Q_PROPERTY(
        QObject* keyboardLayout READ keyboardLayout WRITE setKeyboardLayout NOTIFY inputChanged)

    Q_PROPERTY(QString text READ text NOTIFY textChanged)
    Q_PROPERTY(bool isTappable READ isTappable NOTIFY inputChanged)
    Q_PROPERTY(QString identifier READ identifier NOTIFY inputChanged)
public:
    explicit CatHintBubbleContent(QObject* parent = nullptr);

    bool isSelection() const { return m_isSelection; }
    void setSelection(bool selection);
    int count() const { return m_count; }
    void setCount(int count);
    QString hint() const { return m_hint; }
    void setHint(const QString& hint);
    QObject* shortcuts() const;
    void setShortcuts(QObject* shortcuts);
    QObject* keyboardLayout() const;
    void setKeyboardLayout(QObject* layout);

    QString text() const { return m_text; }
    // A tip that leads somewhere; never the selection summary.
    bool isTappable() const;
    // "selection.summary", or "home.hint." followed by the tip's raw value.
    QString identifier() const;

    // The summary of `count` picked cards, styled.
    static QString selectionText(int count);
    // What a shortcut reads as now; the tray panel's hot key in the current layout.
    static QString shortcutText(ShortcutAction action, const ShortcutStore* store,
                                const KeyboardLayout* layout);

signals:
    void inputChanged();
    void textChanged();

private:
    std::optional<DailyHint> tip() const;
    void refresh();
    template <typename T> void change(T& field, const T& value);

    bool m_isSelection = false;
    int m_count = 0;
    QString m_hint;
    QPointer<ShortcutStore> m_shortcuts;
    QPointer<KeyboardLayout> m_layout;
    QString m_text;
};

} // namespace pinora
