// Byte counts as people read them: decimal units, one decimal place.
const UNITS = ['KB', 'MB', 'GB', 'TB'];

export function formatBytes(bytes) {
  if (bytes < 1000) return `${bytes} B`;
  let value = bytes / 1000;
  let unit = 0;
  // Rounding to one place must not show "1000.0 KB" for what is 1.0 MB.
  while (value >= 999.95 && unit < UNITS.length - 1) {
    value /= 1000;
    unit += 1;
  }
  return `${value.toFixed(1)} ${UNITS[unit]}`;
}
