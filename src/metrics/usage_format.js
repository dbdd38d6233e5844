.pragma library

// The figures of a pod's usage as rows and charts show them.

// Millicores: "250m".
function cpuText(millicores) {
    return Math.round(millicores) + "m";
}

// Bytes as MiB: "128 MiB" (one decimal below 10 MiB).
function memoryText(bytes) {
    const mib = bytes / 1048576;
    return (mib < 10 ? mib.toFixed(1) : String(Math.round(mib))) + " MiB";
}
