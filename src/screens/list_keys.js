.pragma library

// Keyboard moves through a list view: the row that a navigation key leads to, or -1 when the
// key is not one of them. A page is the rows that fit in the view, less one kept for context.
function target(list, key) {
    const count = list.count;
    if (count === 0)
        return -1;
    const rowHeight = list.currentItem !== null ? list.currentItem.height : 44;
    const page = Math.max(1, Math.floor(list.height / Math.max(1, rowHeight)) - 1);
    const from = list.currentIndex;
    let index;
    switch (key) {
    case Qt.Key_Up: index = from < 0 ? 0 : from - 1; break;
    case Qt.Key_Down: index = from < 0 ? 0 : from + 1; break;
    case Qt.Key_Home: index = 0; break;
    case Qt.Key_End: index = count - 1; break;
    case Qt.Key_PageUp: index = (from < 0 ? 0 : from) - page; break;
    case Qt.Key_PageDown: index = (from < 0 ? 0 : from) + page; break;
    default: return -1;
    }
    return Math.max(0, Math.min(count - 1, index));
}
