// Paths come from macOS, Linux and Windows shells alike, so both separators count.
export function baseName(path) {
  const lastPart = path.split(/[/\\]/).pop();
  return lastPart === '' ? path : lastPart;
}
