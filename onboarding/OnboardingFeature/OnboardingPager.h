#pragma once

#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

namespace pinora {

// What the onboarding pager decides: the current page, the live drag, which buttons show,
// and when the onboarding is over. The view binds to it and draws nothing it does not say.
// It finishes exactly once: on the sign-in page with someone signed in, or by the sign-in
// page's exit button; after that it stays as it is until the root view replaces it.
class OnboardingPager : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(int page READ page NOTIFY pageChanged)
    Q_PROPERTY(qreal drag READ drag NOTIFY dragChanged)
    Q_PROPERTY(bool isDragging READ isDragging NOTIFY dragChanged)
    Q_PROPERTY(bool signedIn READ signedIn WRITE setSignedIn NOTIFY signedInChanged)
    Q_PROPERTY(bool isFinished READ isFinished NOTIFY finished)
    Q_PROPERTY(bool skipVisible READ skipVisible NOTIFY pageChanged)
    Q_PROPERTY(bool isLoginPage READ isLoginPage NOTIFY pageChanged)
    Q_PROPERTY(QString nextKey READ nextKey NOTIFY pageChanged)
    Q_PROPERTY(int pageCount READ pageCount CONSTANT)
    // The width of one page; the parallax of each page follows it, the page and the drag.
    Q_PROPERTY(qreal contentWidth READ contentWidth WRITE setContentWidth NOTIFY parallaxChanged)
    Q_PROPERTY(QList<qreal> parallaxes READ parallaxes NOTIFY parallaxChanged)
    Q_PROPERTY(int accessIndex READ accessIndex CONSTANT)
    Q_PROPERTY(int loginIndex READ loginIndex CONSTANT)
public:
    explicit OnboardingPager(QObject* parent = nullptr);

    int page() const { return m_page; }
    qreal drag() const { return m_drag; }
    bool isDragging() const { return m_dragging; }
    bool signedIn() const { return m_signedIn; }
    void setSignedIn(bool signedIn);
    bool isFinished() const { return m_finished; }
    bool skipVisible() const;
    bool isLoginPage() const;
    QString nextKey() const;
    int pageCount() const;
    qreal contentWidth() const { return m_contentWidth; }
    void setContentWidth(qreal width);
    QList<qreal> parallaxes() const;
    int accessIndex() const;
    int loginIndex() const;

    // The name of the step shown at `index` ("copy", "menuBar", ...).
    Q_INVOKABLE QString stepName(int index) const;
    Q_INVOKABLE void next();
    // Only before the accessibility page, which it leads to: that page is never skipped.
    Q_INVOKABLE void skip();
    // A finger at horizontal `translation` from where it went down, `dy` down; nothing moves
    // until it has gone more than 18 points.
    Q_INVOKABLE void dragMoved(qreal translation, qreal dy);
    Q_INVOKABLE void dragEnded(qreal translation, qreal contentWidth);
    Q_INVOKABLE void dragCancelled();
    Q_INVOKABLE qreal parallax(int index, qreal contentWidth) const;
    Q_INVOKABLE void finish();

signals:
    void pageChanged();
    void dragChanged();
    void signedInChanged();
    void finished();
    void parallaxChanged();

private:
    void setPage(int page);
    void logPage() const;
    void setDrag(qreal drag, bool dragging);
    void finishWhenSignedInOnLoginPage();

    int m_page = 0;
    qreal m_drag = 0;
    qreal m_contentWidth = 600;
    bool m_dragging = false;
    bool m_signedIn = false;
    bool m_finished = false;
};

} // namespace pinora
