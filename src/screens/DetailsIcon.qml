import QtQuick

// The icons of the details panel and the delete dialog that the shared icon set lacks, drawn on
// a 24 × 24 grid and scaled to the item's size.
Canvas {
    id: icon

    property string name
    property color color: "#F0F6FC"

    implicitWidth: 16
    implicitHeight: 16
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

        function line(points, close) {
            ctx.beginPath();
            ctx.moveTo(points[0], points[1]);
            for (let i = 2; i < points.length; i += 2)
                ctx.lineTo(points[i], points[i + 1]);
            if (close)
                ctx.closePath();
            ctx.stroke();
        }

        switch (icon.name) {
        case "delete-outline":
            line([4, 6, 20, 6]);
            line([9, 6, 9, 3.5, 15, 3.5, 15, 6]);
            line([6, 6, 7, 21, 17, 21, 18, 6]);
            line([10, 10, 10, 17]);
            line([14, 10, 14, 17]);
            break;
        case "article":
            line([4, 3, 20, 3, 20, 21, 4, 21], true);
            line([8, 8, 16, 8]);
            line([8, 12, 16, 12]);
            line([8, 16, 13, 16]);
            break;
        case "arrow-downward":
            line([12, 4, 12, 20]);
            line([5, 13, 12, 20, 19, 13]);
            break;
        case "arrow-upward":
            line([12, 20, 12, 4]);
            line([5, 11, 12, 4, 19, 11]);
            break;
        case "bookmark-add":
            line([6, 3, 14, 3]);
            line([6, 3, 6, 21, 12, 17, 18, 21, 18, 11]);
            line([18, 2, 18, 8]);
            line([15, 5, 21, 5]);
            break;
        case "close":
            line([6, 6, 18, 18]);
            line([18, 6, 6, 18]);
            break;
        case "search":
            ctx.beginPath();
            ctx.arc(10, 10, 6, 0, 2 * Math.PI);
            ctx.stroke();
            line([14.5, 14.5, 20, 20]);
            break;
        case "save":
            line([4, 3, 17, 3, 21, 7, 21, 21, 4, 21], true);
            line([8, 3, 8, 8, 15, 8, 15, 3]);
            line([8, 21, 8, 14, 17, 14, 17, 21]);
            break;
        case "check":
            line([5, 12.5, 10, 17.5, 19, 7]);
            break;
        case "warning":
            line([12, 3, 22, 20, 2, 20], true);
            line([12, 9, 12, 14]);
            ctx.beginPath();
            ctx.arc(12, 17, 1.2, 0, 2 * Math.PI);
            ctx.fill();
            break;
        default:
            ctx.beginPath();
            ctx.arc(12, 12, 4, 0, 2 * Math.PI);
            ctx.fill();
        }
    }
}
