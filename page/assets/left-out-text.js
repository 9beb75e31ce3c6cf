// The words of the note about what a batch's folders held that cannot be
// uploaded. The core counts three kinds apart; an older core sent only
// `count`, and every file it counted was of an unsupported type.
const KINDS = [
  { key: 'unsupported', one: 'unsupported file', many: 'unsupported files' },
  { key: 'unreadableNames', one: 'file with an unreadable name', many: 'files with unreadable names' },
  { key: 'unreadableFolders', one: "folder that couldn't be read", many: "folders that couldn't be read" },
];

// '' when nothing was left out.
export function leftOutText(payload) {
  const counts = countsOf(payload);
  const parts = [];
  for (const { key, one, many } of KINDS) {
    const count = wholeCount(counts[key]);
    if (count > 0) parts.push(count === 1 ? `1 ${one}` : `${count} ${many}`);
  }
  if (parts.length === 0) return '';
  const listed = parts.length === 1 ? parts[0] : `${parts.slice(0, -1).join(', ')} and ${parts.at(-1)}`;
  return `${listed} left out`;
}

function countsOf(payload) {
  const hasParts = KINDS.some(({ key }) => payload?.[key] !== undefined);
  return hasParts ? payload : { unsupported: payload?.count };
}

function wholeCount(value) {
  const count = Number(value);
  return Number.isSafeInteger(count) && count > 0 ? count : 0;
}
