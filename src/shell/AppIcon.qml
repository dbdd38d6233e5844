import QtQuick

import Quillmar

// The one icon set of the application: small vector icons drawn on a 24 × 24 grid and scaled to
// the item's size, so that they look alike on every desktop without an icon font. A name draws
// the same picture wherever it is used; an unknown name draws a dot.
Canvas {
    id: icon

    property string name
    property color color: AppTheme.text
    // The colour of the marks cut into filled shapes (the tick of check-circle, the "!" of error
    // and warning): the colour of what lies behind the icon.
    property color cutColor: AppTheme.background
    // Turns while true (a refresh under way), and always ends its turn: a reply that comes
    // back at once still shows one whole turn.
    property bool spinning: false

    implicitWidth: 20
    implicitHeight: 20
    antialiasing: true

    RotationAnimator on rotation {
        from: 0
        to: 360
        duration: 700
        loops: Animation.Infinite
        running: icon.spinning
        alwaysRunToEnd: true
    }

    onNameChanged: requestPaint()
    onColorChanged: requestPaint()
    onCutColorChanged: requestPaint()
    onWidthChanged: requestPaint()
    onHeightChanged: requestPaint()

    onPaint: {
        const ctx = getContext("2d");
        ctx.reset();
        if (width <= 0 || height <= 0)
            return;
        ctx.scale(width / 24, height / 24);
        ctx.fillStyle = icon.color;
        ctx.strokeStyle = icon.color;
        ctx.lineWidth = 2;
        ctx.lineCap = "round";
        ctx.lineJoin = "round";

        function path(points, close) {
            ctx.beginPath();
            ctx.moveTo(points[0], points[1]);
            for (let i = 2; i < points.length; i += 2)
                ctx.lineTo(points[i], points[i + 1]);
            if (close)
                ctx.closePath();
        }
        function line(points) {
            path(points, false);
            ctx.stroke();
        }
        function outline(points) {
            path(points, true);
            ctx.stroke();
        }
        function circle(x, y, r, fill) {
            ctx.beginPath();
            ctx.arc(x, y, r, 0, 2 * Math.PI);
            if (fill)
                ctx.fill();
            else
                ctx.stroke();
        }
        function cut(width) {
            ctx.strokeStyle = icon.cutColor;
            ctx.fillStyle = icon.cutColor;
            ctx.lineWidth = width;
        }
        function cloud() {
            ctx.beginPath();
            ctx.moveTo(7, 19);
            ctx.arc(7, 14.5, 4.5, Math.PI / 2, 1.5 * Math.PI);
            ctx.arc(12.5, 10, 5.5, Math.PI, 1.9 * Math.PI);
            ctx.arc(17.5, 14.5, 4.5, 1.5 * Math.PI, Math.PI / 2);
            ctx.closePath();
            ctx.stroke();
        }
        function sheet() {
            outline([5, 3, 14, 3, 19, 8, 19, 21, 5, 21]);
            line([14, 3, 14, 8, 19, 8]);
        }

        switch (icon.name) {
        case "plus":
            line([12, 5, 12, 19]);
            line([5, 12, 19, 12]);
            break;
        case "minus":
            line([5, 12, 19, 12]);
            break;
        case "close":
            line([6, 6, 18, 18]);
            line([18, 6, 6, 18]);
            break;
        case "check":
            line([5, 12.5, 10, 17.5, 19, 7]);
            break;
        case "key":
            circle(7.5, 15.5, 4, false);
            line([10.5, 12.5, 20, 3]);
            line([16, 7, 19, 10]);
            line([18, 5, 21, 8]);
            break;
        case "terminal":
            outline([3, 4, 21, 4, 21, 20, 3, 20]);
            line([7, 9, 10, 12, 7, 15]);
            line([12, 15, 17, 15]);
            break;
        case "refresh":
            ctx.beginPath();
            ctx.arc(12, 12, 7.5, -0.25 * Math.PI, 1.55 * Math.PI);
            ctx.stroke();
            line([14.5, 2.8, 18, 6.5, 13.8, 8.4]);
            break;
        case "cloud":
            cloud();
            break;
        case "cloud-off":
            cloud();
            line([3, 3, 21, 21]);
            break;
        case "arrow-drop-down":
            path([7, 10, 17, 10, 12, 15], true);
            ctx.fill();
            break;
        case "arrow-upward":
            line([12, 20, 12, 4]);
            line([5, 11, 12, 4, 19, 11]);
            break;
        case "arrow-downward":
            line([12, 4, 12, 20]);
            line([5, 13, 12, 20, 19, 13]);
            break;
        case "folder":
            outline([3, 6, 3, 19, 21, 19, 21, 8, 11, 8, 9, 5, 3, 5]);
            break;
        case "folder-open":
            line([2, 19, 2, 5, 9, 5, 11, 7, 19, 7, 19, 10]);
            path([2, 19, 6, 10, 23, 10, 19, 19], true);
            ctx.fill();
            break;
        case "file":
            sheet();
            break;
        case "file-open":
            sheet();
            line([12, 11, 12, 18]);
            line([9, 14, 12, 11, 15, 14]);
            break;
        case "home":
            line([3, 11, 12, 3, 21, 11]);
            line([5.5, 9.5, 5.5, 20, 18.5, 20, 18.5, 9.5]);
            line([10, 20, 10, 14, 14, 14, 14, 20]);
            break;
        case "copy":
            outline([8, 8, 20, 8, 20, 20, 8, 20]);
            line([16, 4, 4, 4, 4, 16]);
            break;
        case "check-circle":
            circle(12, 12, 9.5, true);
            cut(2.4);
            line([7.5, 12.5, 10.5, 15.5, 16.5, 9]);
            break;
        case "error":
            circle(12, 12, 10, true);
            cut(2.4);
            line([12, 6.5, 12, 13.5]);
            circle(12, 17.2, 1.4, false);
            break;
        case "warning":
            path([12, 2, 23, 21, 1, 21], true);
            ctx.fill();
            cut(2.2);
            line([12, 9, 12, 14]);
            line([12, 17.5, 12, 17.7]);
            break;
        case "info":
            circle(12, 12, 9.5, false);
            line([12, 11, 12, 17]);
            circle(12, 7.5, 1.3, true);
            break;
        case "pod":
            // a cube: the usual picture of a pod
            outline([12, 2.5, 20.5, 7, 20.5, 17, 12, 21.5, 3.5, 17, 3.5, 7]);
            line([3.5, 7, 12, 11.5, 20.5, 7]);
            line([12, 11.5, 12, 21.5]);
            break;
        case "touch":
            // a pointing hand: finger, palm and a tap ring
            ctx.beginPath();
            ctx.arc(10, 6, 3.5, Math.PI, 0);
            ctx.stroke();
            line([8, 13, 8, 6, 12, 6, 12, 11, 18, 12.5, 18, 17, 16, 22, 9, 22, 5, 16, 5, 13.5, 8, 15]);
            break;
        case "label":
            outline([3, 6, 15, 6, 21, 12, 15, 18, 3, 18]);
            circle(7.5, 12, 1.4, true);
            break;
        case "delete":
            line([4, 6, 20, 6]);
            line([9, 6, 9, 3.5, 15, 3.5, 15, 6]);
            line([6, 6, 7, 21, 17, 21, 18, 6]);
            line([10, 10, 10, 17]);
            line([14, 10, 14, 17]);
            break;
        case "article":
            outline([4, 3, 20, 3, 20, 21, 4, 21]);
            line([8, 8, 16, 8]);
            line([8, 12, 16, 12]);
            line([8, 16, 13, 16]);
            break;
        case "bookmark-add":
            line([6, 3, 14, 3]);
            line([6, 3, 6, 21, 12, 17, 18, 21, 18, 11]);
            line([18, 2, 18, 8]);
            line([15, 5, 21, 5]);
            break;
        case "follow":
            line([12, 3, 12, 15]);
            line([7, 10, 12, 15, 17, 10]);
            line([5, 20, 19, 20]);
            break;
        case "wrap-text":
            line([4, 6, 20, 6]);
            line([4, 18, 9, 18]);
            ctx.beginPath();
            ctx.moveTo(4, 12);
            ctx.lineTo(16.5, 12);
            ctx.arc(16.5, 15, 3, 1.5 * Math.PI, 0.5 * Math.PI);
            ctx.lineTo(13, 18);
            ctx.stroke();
            line([15, 16, 13, 18, 15, 20]);
            break;
        case "search":
            circle(10, 10, 6, false);
            line([14.5, 14.5, 20, 20]);
            break;
        case "filter-lines":
            line([4, 7, 20, 7]);
            line([7, 12, 17, 12]);
            line([10, 17, 14, 17]);
            break;
        case "more":
            circle(12, 5, 1.8, true);
            circle(12, 12, 1.8, true);
            circle(12, 19, 1.8, true);
            break;
        case "save":
            outline([4, 3, 17, 3, 21, 7, 21, 21, 4, 21]);
            line([8, 3, 8, 8, 15, 8, 15, 3]);
            line([8, 21, 8, 14, 17, 14, 17, 21]);
            break;
        case "schedule":
            circle(12, 12, 9, false);
            line([12, 7, 12, 12, 15.5, 14]);
            break;
        default:
            circle(12, 12, 4, true);
        }
    }
}
