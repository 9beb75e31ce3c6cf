// What the person asked for, as the checks need it: every file dropped
// (each with a name and content of its own), and every send of one — its
// account and graph, and whether it must arrive (required) or may
// (optional: cancelled, discarded, or given up by a sign-out). A file is
// sent once per drop, and again when the person asks for it (a drop of a
// file the graph does not have yet, Send anyway). Also the moments around
// which a file may arrive without the app learning of it: kills, sign-outs.

export const placeOf = (account, graph, sha256) => `${account}\n${graph}\n${sha256}`;

export function countByPlace(arrivals) {
  const counts = new Map();
  for (const { account, graph, sha256 } of arrivals) {
    const place = placeOf(account, graph, sha256);
    counts.set(place, (counts.get(place) ?? 0) + 1);
  }
  return counts;
}

export class Ledger {
  // By name.
  files = new Map();
  // { file, account, graph, step, expectation, why }, in the order asked.
  sends = [];
  // { step, arrivalsBefore, arrivalsAfter }: arrivals with an index in
  // [arrivalsBefore - 1, arrivalsAfter) came while the app died.
  kills = [];
  // { step, account, arrivalsBefore, arrivalsAfter }, the same for a sign-out.
  signOuts = [];

  dropped(files, where) {
    for (const file of files) {
      this.files.set(file.name, file);
      this.askedFor(file, where);
    }
  }

  askedFor(file, { account, graph, step }) {
    this.sends.push({ file, account, graph, step, expectation: 'required', why: [] });
  }

  // `why` says what the person did.
  makeOptional(sends, why) {
    for (const send of sends) {
      if (send.expectation === 'optional') continue;
      send.expectation = 'optional';
      send.why.push(why);
    }
  }

  makeRequired(sends, why) {
    for (const send of sends) {
      if (send.expectation === 'required') continue;
      send.expectation = 'required';
      send.why.push(why);
    }
  }

  // The sends of `account` that must still arrive: per place, the required
  // ones beyond those that the arrivals there account for, earliest first.
  outstanding(account, arrivals) {
    const arrived = countByPlace(arrivals);
    return this.sends.filter((send) => {
      if (send.account !== account || send.expectation !== 'required') return false;
      const place = placeOf(send.account, send.graph, send.file.sha256);
      const left = arrived.get(place) ?? 0;
      arrived.set(place, left - 1);
      return left <= 0;
    });
  }

  // The files a path the app shows or keeps stands for: a dropped file, the
  // files of a dropped folder or ZIP, or a file unpacked from a ZIP (by its
  // name).
  filesOfPath(path) {
    const files = [...this.files.values()];
    const direct = files.filter((file) => file.path === path || file.container === path);
    if (direct.length > 0) return direct;
    const byName = this.files.get(path.split('/').at(-1));
    return byName ? [byName] : [];
  }

  // The latest send of each of the files `path` stands for, by `account`.
  sendsOfPath(path, account) {
    return this.filesOfPath(path).flatMap((file) => {
      const send = this.sends.findLast((s) => s.file === file && s.account === account);
      return send ? [send] : [];
    });
  }
}
