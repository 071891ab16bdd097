pragma Singleton
import QtQuick
import Pinora.DesignSystem

// The fonts of the main program by role: several roles share a text style and still
// stay separate, so one role can change without touching the others.
QtObject {
    readonly property font body: Theme.bodyFont
    // The body text in semibold, as a desktop sets a short emphasised label.
    readonly property font headline: weighted(Theme.bodyFont, Font.DemiBold)
    readonly property font title2: Theme.title2Font
    readonly property font subtitle: Theme.bodyFont
    readonly property font caption: Theme.subheadlineFont
    readonly property font note: Theme.subheadlineFont
    readonly property font detail: Theme.subheadlineFont
    readonly property font cardText: Theme.calloutFont
    readonly property font callout: Theme.calloutFont
    readonly property font subheadline: Theme.subheadlineFont
    readonly property font explanation: Theme.calloutFont
    readonly property font screenTitle: Theme.largeTitleFont
    readonly property font button: Theme.bodyFont
    readonly property font onboardingTitle: Theme.largeTitleFont
    readonly property font onboardingTitleCompact: Theme.largeTitleFont
    readonly property font onboardingBodyCompact: Theme.calloutFont
    readonly property font onboardingBody: Theme.bodyFont

    // A role's font in another weight (Font.Medium, Font.DemiBold …).
    function weighted(role, weight) {
        return Qt.font({ family: role.family, pointSize: role.pointSize, weight: weight })
    }
}
