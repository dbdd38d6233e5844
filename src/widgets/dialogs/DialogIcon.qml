import QtQuick

// Small vector icons of the dialogs, drawn on a 24 × 24 grid and scaled to the item's size.
// Drawn here rather than taken from a font so that they look the same on every desktop.
Canvas {
    id: icon

    property string name
    property color color: "#F0F6FC"
    // The colour of marks cut into filled shapes (the tick of check-circle, the "!" of error).
    property color cutColor: "#161B22"

    implicitWidth: 24
    implicitHeight: 24
    antialiasing: true

    onNameChanged: requestPaint()
    onColorChanged: requestPaint()
    onWidthChanged: requestPaint()
    onHeightChanged: requestPaint()

    onPaint: {
        const ctx = getContext("2d");
        ctx.reset();
        ctx.scale(width / 24, height / 24);
        ctx.fillStyle = icon.color;
        ctx.strokeStyle = icon.color;
        ctx.lineWidth = 2;
        ctx.lineCap = "round";
        ctx.lineJoin = "round";

        function line(points) {
            ctx.beginPath();
            ctx.moveTo(points[0], points[1]);
            for (let i = 2; i < points.length; i += 2)
                ctx.lineTo(points[i], points[i + 1]);
            ctx.stroke();
        }
        function disc(x, y, r) {
            ctx.beginPath();
            ctx.arc(x, y, r, 0, 2 * Math.PI);
            ctx.fill();
        }

        switch (icon.name) {
        case "check-circle":
            disc(12, 12, 10);
            ctx.strokeStyle = icon.cutColor;
            ctx.lineWidth = 2.4;
            line([7, 12.5, 10.5, 16, 17, 8.5]);
            break;
        case "error":
            disc(12, 12, 10);
            ctx.strokeStyle = icon.cutColor;
            ctx.lineWidth = 2.4;
            line([12, 6.5, 12, 13]);
            line([12, 17, 12, 17.2]);
            break;
        case "warning":
            ctx.beginPath();
            ctx.moveTo(12, 2);
            ctx.lineTo(23, 21);
            ctx.lineTo(1, 21);
            ctx.closePath();
            ctx.fill();
            ctx.strokeStyle = icon.cutColor;
            ctx.lineWidth = 2.2;
            line([12, 9, 12, 14]);
            line([12, 17.5, 12, 17.7]);
            break;
        case "terminal":
            ctx.strokeRect(2, 4, 20, 16);
            line([6, 9, 9.5, 12, 6, 15]);
            line([12, 15.5, 17, 15.5]);
            break;
        case "plus":
            ctx.lineWidth = 2.6;
            line([12, 4, 12, 20]);
            line([4, 12, 20, 12]);
            break;
        case "close":
            line([5, 5, 19, 19]);
            line([19, 5, 5, 19]);
            break;
        case "key":
            ctx.lineWidth = 2.4;
            ctx.beginPath();
            ctx.arc(7, 12, 4.2, 0, 2 * Math.PI);
            ctx.stroke();
            line([11.2, 12, 22, 12]);
            line([18, 12, 18, 16]);
            line([21, 12, 21, 15]);
            break;
        case "cloud":
            disc(8, 14.5, 4.5);
            disc(12.5, 10.5, 5.5);
            disc(17, 14, 4.5);
            ctx.fillRect(8, 14, 9, 5);
            break;
        case "delete":
            line([4, 6, 20, 6]);
            line([9, 6, 9, 3.5, 15, 3.5, 15, 6]);
            ctx.beginPath();
            ctx.moveTo(6, 6);
            ctx.lineTo(7, 21);
            ctx.lineTo(17, 21);
            ctx.lineTo(18, 6);
            ctx.stroke();
            line([10, 10, 10, 17]);
            line([14, 10, 14, 17]);
            break;
        case "folder-open":
            ctx.beginPath();
            ctx.moveTo(2, 19);
            ctx.lineTo(2, 5);
            ctx.lineTo(9, 5);
            ctx.lineTo(11, 7);
            ctx.lineTo(19, 7);
            ctx.lineTo(19, 10);
            ctx.stroke();
            ctx.beginPath();
            ctx.moveTo(2, 19);
            ctx.lineTo(6, 10);
            ctx.lineTo(23, 10);
            ctx.lineTo(19, 19);
            ctx.closePath();
            ctx.fill();
            break;
        }
    }
}
