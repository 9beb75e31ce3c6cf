// When something happened, as people say it: "just now", "2 min ago",
// "3 hours ago", "4 days ago", and the date for anything older. The exact
// time goes beside it for whoever needs it. Both follow the user's own
// language settings and time zone.
const MINUTE_MS = 60_000;
const HOUR_MS = 60 * MINUTE_MS;
const DAY_MS = 24 * HOUR_MS;
const WEEK_MS = 7 * DAY_MS;

const countOf = (count, unit) => `${count} ${unit}${count === 1 ? '' : 's'}`;

// time: milliseconds since the epoch. A time ahead of now, as another
// machine's clock may give, is just now.
export function relativeTime(time, now = Date.now()) {
  const ago = now - time;
  if (ago < MINUTE_MS) return 'just now';
  if (ago < HOUR_MS) return `${Math.floor(ago / MINUTE_MS)} min ago`;
  if (ago < DAY_MS) return `${countOf(Math.floor(ago / HOUR_MS), 'hour')} ago`;
  if (ago < WEEK_MS) return `${countOf(Math.floor(ago / DAY_MS), 'day')} ago`;
  const date = new Date(time);
  const thisYear = date.getFullYear() === new Date(now).getFullYear();
  return formatter(thisYear ? 'dayThisYear' : 'day').format(date);
}

export function exactTime(time) {
  return formatter('exact').format(new Date(time));
}

const FORMATS = {
  dayThisYear: { day: 'numeric', month: 'short' },
  day: { day: 'numeric', month: 'short', year: 'numeric' },
  exact: { dateStyle: 'full', timeStyle: 'short' },
};

// Made once each, when first needed: making one takes longer than the
// dozens of rows a scroll writes.
const formatters = new Map();

function formatter(name) {
  if (!formatters.has(name)) formatters.set(name, new Intl.DateTimeFormat(undefined, FORMATS[name]));
  return formatters.get(name);
}
