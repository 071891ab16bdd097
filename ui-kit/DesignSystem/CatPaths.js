.pragma library

// SVG path text for the shapes the mascot is drawn from.

function ellipse(cx, cy, rx, ry) {
    return "M " + (cx - rx) + " " + cy
         + " A " + rx + " " + ry + " 0 1 0 " + (cx + rx) + " " + cy
         + " A " + rx + " " + ry + " 0 1 0 " + (cx - rx) + " " + cy + " Z"
}

function capsule(x, y, width, height) {
    const r = Math.min(width, height) / 2
    return "M " + (x + r) + " " + y + " L " + (x + width - r) + " " + y
         + " A " + r + " " + r + " 0 0 1 " + (x + width - r) + " " + (y + height)
         + " L " + (x + r) + " " + (y + height)
         + " A " + r + " " + r + " 0 0 1 " + (x + r) + " " + y + " Z"
}
