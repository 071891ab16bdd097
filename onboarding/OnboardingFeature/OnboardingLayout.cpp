/*
 * Hands the geometry helper's results to QML as maps, points and numbers. Each call computes
 * afresh and stores nothing, so a view has to call again when its size changes. The methods that
 * take an index check it first, because the helper's table lookups throw or are unchecked.
 */
#include "OnboardingLayout.h"

#include "OnboardingGeometry.h"

#include <QVariantList>

namespace pinora {

namespace G = OnboardingGeometry;

QVariantMap OnboardingLayout::pager(qreal width, qreal height, qreal topInset, qreal bottomInset)
{
    const G::Pager p = G::pager(width, height, topInset, bottomInset);
    QVariantList splits;
    // Taken from the same Pager as the other values, so entry i belongs to page i and the login
    // page's entry equals loginSplit.
    for (int i = 0; i < G::pageCount; ++i)
        splits.append(p.split(i));
    // The keys are what views look up by name; QML reads a missing or renamed one as undefined
    // without failing here.
    return {{QStringLiteral("contentWidth"), p.contentWidth},
            {QStringLiteral("contentHeight"), p.contentHeight},
            {QStringLiteral("scale"), p.scale},
            {QStringLiteral("margin"), p.margin},
            {QStringLiteral("factor"), p.factor},
            {QStringLiteral("loginSplit"), p.loginSplit},
            {QStringLiteral("sheetTop"), p.sheetTop},
            {QStringLiteral("mascotHeight"), p.mascotHeight},
            {QStringLiteral("mascotOffsetX"), p.mascotOffsetX},
            {QStringLiteral("footerSpacing"), p.footerSpacing},
            {QStringLiteral("footerBottomPadding"), p.footerBottomPadding},
            {QStringLiteral("splits"), splits}};
}

QVariantMap OnboardingLayout::page(qreal width, qreal height, bool hasFooter)
{
    const G::Page p = G::page(width, height, hasFooter);
    return {{QStringLiteral("ratio"), p.ratio},
            {QStringLiteral("illustration"), p.illustration},
            {QStringLiteral("textMaxHeight"), p.textMaxHeight},
            {QStringLiteral("textGap"), p.textGap},
            {QStringLiteral("topPadding"), p.topPadding},
            {QStringLiteral("bottomRoom"), p.bottomRoom},
            {QStringLiteral("footerRoom"), p.footerRoom},
            {QStringLiteral("textTopPadding"), p.textTopPadding},
            {QStringLiteral("illustrationScale"), p.illustrationScale}};
}

QPointF OnboardingLayout::sparkCentre(int index, qreal width, qreal height)
{
    // An index outside the table gives the point (0, 0) instead of an exception from at().
    if (index < 0 || index >= int(G::sparks.size()))
        return {};
    return G::sparkCentre(index, width, height);
}

qreal OnboardingLayout::sparkFontSize(int index, qreal height)
{
    if (index < 0 || index >= int(G::sparks.size()))
        return 0;
    return G::sparkFontSize(index, height);
}

QVariantMap OnboardingLayout::spark(int index)
{
    // The map is empty here, so a view reads each field as undefined.
    if (index < 0 || index >= int(G::sparks.size()))
        return {};
    // Plain indexing has no bounds check of its own and depends on the test above.
    const G::Spark& s = G::sparks[std::size_t(index)];
    return {{QStringLiteral("offset"), s.offset},
            {QStringLiteral("period"), s.period},
            {QStringLiteral("brandTint"), s.brandTint}};
}

QPointF OnboardingLayout::syncChipOffset(int index)
{
    // The 2 is the last index of the helper's three angles and is not derived from that table; a
    // fourth chip needs this bound raised too.
    if (index < 0 || index > 2)
        return {};
    return G::syncChipOffset(index);
}

QVariantMap OnboardingLayout::spring(qreal response, qreal damping)
{
    // The type is a QEasingCurve::Type as a plain int. Overshoot stays 0 unless the curve is
    // OutBack, which is chosen for damping below 0.7.
    const G::Easing e = G::springEasing(response, damping);
    return {{QStringLiteral("durationMs"), e.durationMs},
            {QStringLiteral("type"), e.type},
            {QStringLiteral("overshoot"), e.overshoot}};
}

} // namespace pinora
