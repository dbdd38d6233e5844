import QtQuick

// Small vector icons of the screens, drawn on a 24 × 24 grid and scaled to the item's size,
// so that they look alike on every desktop without an icon font.
Canvas {
    id: icon

    property string name
    property color color: "#F0F6FC"

    implicitWidth: 20
    implicitHeight: 20
    antialiasing: true

    onNameChanged: requestPaint()
    onColorChanged: requestPaint()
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
        function circle(x, y, r, fill) {
            ctx.beginPath();
            ctx.arc(x, y, r, 0, 2 * Math.PI);
            if (fill)
                ctx.fill();
            else
                ctx.stroke();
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

        switch (icon.name) {
        case "plus":
            line([12, 5, 12, 19]);
            line([5, 12, 19, 12]);
            break;
        case "minus":
            line([5, 12, 19, 12]);
            break;
        case "key":
            circle(7.5, 15.5, 4, false);
            line([10.5, 12.5, 20, 3]);
            line([16, 7, 19, 10]);
            line([18, 5, 21, 8]);
            break;
        case "terminal":
            path([3, 4, 21, 4, 21, 20, 3, 20], true);
            ctx.stroke();
            line([7, 9, 10, 12, 7, 15]);
            line([12, 15, 17, 15]);
            break;
        case "refresh":
            ctx.beginPath();
            ctx.arc(12, 12, 7.5, -0.25 * Math.PI, 1.55 * Math.PI);
            ctx.stroke();
            path([14.5, 2.8, 18, 6.5, 13.8, 8.4], false);
            ctx.stroke();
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
        case "folder":
            path([3, 6, 3, 19, 21, 19, 21, 8, 11, 8, 9, 5, 3, 5], true);
            ctx.stroke();
            break;
        case "home":
            path([3, 11, 12, 3, 21, 11], false);
            ctx.stroke();
            path([5.5, 9.5, 5.5, 20, 18.5, 20, 18.5, 9.5], false);
            ctx.stroke();
            path([10, 20, 10, 14, 14, 14, 14, 20], false);
            ctx.stroke();
            break;
        case "copy":
            path([8, 8, 20, 8, 20, 20, 8, 20], true);
            ctx.stroke();
            line([16, 4, 4, 4, 4, 16]);
            break;
        case "check-circle":
            circle(12, 12, 9.5, true);
            ctx.strokeStyle = "#0D1117";
            ctx.lineWidth = 2.4;
            line([7.5, 12.5, 10.5, 15.5, 16.5, 9]);
            break;
        case "pod":
            // a cube: the usual picture of a pod
            path([12, 2.5, 20.5, 7, 20.5, 17, 12, 21.5, 3.5, 17, 3.5, 7], true);
            ctx.stroke();
            line([3.5, 7, 12, 11.5, 20.5, 7]);
            line([12, 11.5, 12, 21.5]);
            break;
        case "info":
            circle(12, 12, 9.5, false);
            line([12, 11, 12, 17]);
            circle(12, 7.5, 1.3, true);
            break;
        case "error":
            circle(12, 12, 10, true);
            ctx.strokeStyle = "#0D1117";
            ctx.lineWidth = 2.4;
            line([12, 6.5, 12, 13.5]);
            circle(12, 17.2, 1.4, false);
            break;
        case "touch":
            // a pointing hand: finger, palm and a tap ring
            ctx.beginPath();
            ctx.arc(10, 6, 3.5, Math.PI, 0);
            ctx.stroke();
            path([8, 13, 8, 6, 12, 6, 12, 11, 18, 12.5, 18, 17, 16, 22, 9, 22, 5, 16, 5, 13.5, 8, 15], false);
            ctx.stroke();
            break;
        case "label":
            path([3, 6, 15, 6, 21, 12, 15, 18, 3, 18], true);
            ctx.stroke();
            circle(7.5, 12, 1.4, true);
            break;
        case "file-open":
            path([5, 3, 14, 3, 19, 8, 19, 21, 5, 21], true);
            ctx.stroke();
            line([14, 3, 14, 8, 19, 8]);
            line([12, 11, 12, 18]);
            line([9, 14, 12, 11, 15, 14]);
            break;
        default:
            circle(12, 12, 4, true);
        }
    }
}
