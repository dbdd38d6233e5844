import QtQuick
import QtQuick.Controls

// The menu of every menu here: as wide as its widest item needs, never narrower than the style's
// own width (a fixed one, which cut "Last 1,000 lines" beside its round indicator).
Menu {
    id: menu

    contentWidth: {
        let widest = 0;
        for (let i = 0; i < count; ++i) {
            const item = itemAt(i);
            if (item)
                widest = Math.max(widest, item.implicitWidth);
        }
        return widest;
    }
}
