pragma ComponentBehavior: Bound

import QtQuick

import Quillmar

// A card: the panel colour, rounded corners and a soft shadow under it (elevation), drawn as a
// few widening translucent outlines so that it shows under every scene-graph backend.
Rectangle {
    id: card

    color: AppTheme.surface
    radius: AppTheme.radiusCard

    Repeater {
        model: 4

        // Painted under the card (negative z), each layer larger, lower and fainter.
        Rectangle {
            required property int index
            readonly property real spread: index + 1

            z: -1
            x: -spread
            y: -spread + 2
            width: card.width + 2 * spread
            height: card.height + 2 * spread
            radius: card.radius + spread
            color: AppTheme.withAlpha(AppTheme.shadow, 0.14 - index * 0.03)
        }
    }
}
