/*
 * Turns button presses, drags and sign-in changes into a current page, and signals each change so
 * that bound properties are read again. Buttons and ended drags go through setPage(), a live drag
 * through setDrag(). A new page and a new sign-in state both end in the same completion check, so
 * either may come first. Once finished, the page no longer moves.
 */
#include "OnboardingPager.h"

#include "Log.h"
#include "OnboardingGeometry.h"

#include <algorithm>

namespace pinora {

namespace G = OnboardingGeometry;

OnboardingPager::OnboardingPager(QObject* parent) : QObject(parent)
{
    // The first page never passes through setPage(), so it is logged here.
    logPage();
}

void OnboardingPager::logPage() const
{
    qCInfo(log::app(), "onboarding shows page %d of %d (%s)", m_page + 1, G::pageCount,
           qUtf8Printable(stepName(m_page)));
}

void OnboardingPager::setSignedIn(bool signedIn)
{
    if (signedIn == m_signedIn)
        return;
    m_signedIn = signedIn;
    emit signedInChanged();
    // Signing in on an earlier page only records the state; setPage() repeats this check when the
    // sign-in page is reached.
    finishWhenSignedInOnLoginPage();
}

bool OnboardingPager::skipVisible() const
{
    return m_page < G::accessIndex;
}

bool OnboardingPager::isLoginPage() const
{
    return m_page == G::loginIndex;
}

QString OnboardingPager::nextKey() const
{
    return m_page == G::accessIndex ? QStringLiteral("onboarding.getStarted")
                                    : QStringLiteral("onboarding.next");
}

int OnboardingPager::pageCount() const
{
    return G::pageCount;
}

int OnboardingPager::accessIndex() const
{
    return G::accessIndex;
}

int OnboardingPager::loginIndex() const
{
    return G::loginIndex;
}

QString OnboardingPager::stepName(int index) const
{
    // Checked before the cast below, which would turn a negative index into a huge one.
    if (index < 0 || index >= G::pageCount)
        return {};
    switch (G::steps[std::size_t(index)]) {
    case G::Step::copy:
        return QStringLiteral("copy");
    case G::Step::menuBar:
        return QStringLiteral("menuBar");
    case G::Step::widget:
        return QStringLiteral("widget");
    case G::Step::sync:
        return QStringLiteral("sync");
    case G::Step::access:
        return QStringLiteral("access");
    case G::Step::login:
        break;
    }
    return QStringLiteral("login");
}

void OnboardingPager::next()
{
    setPage(std::min(m_page + 1, G::lastPage));
}

void OnboardingPager::skip()
{
    // Without this check, a skip from a later page would move backwards to the accessibility page.
    if (skipVisible())
        setPage(G::accessIndex);
}

void OnboardingPager::dragMoved(qreal translation, qreal dy)
{
    // The threshold applies only until the drag has started: a finger that went 30 across and came
    // back to 5 still moves the page.
    if (!m_dragging && !G::dragStarts(translation, dy))
        return;
    setDrag(G::dragOffset(m_page, translation), true);
}

void OnboardingPager::dragEnded(qreal translation, qreal contentWidth)
{
    // Read first, because setDrag() clears it; a touch that never became a drag must not turn the
    // page.
    const bool wasDragging = m_dragging;
    setDrag(0, false);
    if (wasDragging)
        setPage(G::pageAfterDrag(m_page, translation, contentWidth));
}

void OnboardingPager::dragCancelled()
{
    setDrag(0, false);
}

void OnboardingPager::setContentWidth(qreal width)
{
    if (width == m_contentWidth)
        return;
    m_contentWidth = width;
    emit parallaxChanged();
}

QList<qreal> OnboardingPager::parallaxes() const
{
    QList<qreal> values;
    for (int i = 0; i < G::pageCount; ++i)
        values.append(parallax(i, m_contentWidth));
    return values;
}

qreal OnboardingPager::parallax(int index, qreal contentWidth) const
{
    return G::parallax(index, m_page, m_drag, contentWidth);
}

void OnboardingPager::finish()
{
    if (m_finished)
        return;
    // Set before the signal, so a slot that calls finish() again returns at once.
    m_finished = true;
    qCInfo(log::app(), "onboarding finished on page %d", m_page + 1);
    emit finished();
}

void OnboardingPager::setPage(int page)
{
    // On the last page next() asks for the page already shown and ends here, with no signal or log
    // line.
    if (m_finished || page == m_page)
        return;
    m_page = std::clamp(page, 0, G::lastPage);
    logPage();
    emit pageChanged();
    emit parallaxChanged();
    finishWhenSignedInOnLoginPage();
}

void OnboardingPager::setDrag(qreal drag, bool dragging)
{
    if (drag == m_drag && dragging == m_dragging)
        return;
    m_drag = drag;
    m_dragging = dragging;
    // The offset and the dragging flag share this signal, so both are stored before it goes out.
    emit dragChanged();
    emit parallaxChanged();
}

void OnboardingPager::finishWhenSignedInOnLoginPage()
{
    if (m_signedIn && isLoginPage())
        finish();
}

} // namespace pinora
