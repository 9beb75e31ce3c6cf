// What the person did, as the checks need it: every file dropped, for which
// account and graph, and whether it must arrive (required) or may (optional:
// cancelled, discarded, or dropped by a sign-out); and the moments around
// which a file may arrive without the app learning of it (kills, sign-outs).

const key = (account, graph, sha256) => `${account}\n${graph}\n${sha256}`;

export class Ledger {
  // By name; names are unique in a run.
  files = new Map();
  // { step, arrivalsBefore, arrivalsAfter }: arrivals with an index in
  // [arrivalsBefore - 1, arrivalsAfter) came while the app died.
  kills = [];
  // { step, account, arrivalsBefore, arrivalsAfter }, the same for a sign-out.
  signOuts = [];
  // Sends the person asked for beyond the first, by content and place.
  extraSends = new Map();

  dropped(files, { account, graph, step }) {
    for (const file of files) {
      this.files.set(file.name, { ...file, account, graph, step, expectation: 'required', why: [] });
    }
  }

  // Files that no longer have to arrive; `why` says what the person did.
  makeOptional(records, why) {
    for (const record of records) {
      if (record.expectation === 'optional') continue;
      record.expectation = 'optional';
      record.why.push(why);
    }
  }

  // Files the person asked for again (Resume of an offer after a Discard).
  makeRequired(records, why) {
    for (const record of records) {
      if (record.expectation === 'required') continue;
      record.expectation = 'required';
      record.why.push(why);
    }
  }

  sentAgainOnPurpose(record) {
    const place = key(record.account, record.graph, record.sha256);
    this.extraSends.set(place, (this.extraSends.get(place) ?? 0) + 1);
  }

  timesAskedFor(account, graph, sha256) {
    return 1 + (this.extraSends.get(key(account, graph, sha256)) ?? 0);
  }

  // The files of `account` that must arrive and have not yet, given the
  // backend's arrivals so far.
  outstanding(account, arrivals) {
    const arrived = new Set(arrivals.map((a) => key(a.account, a.graph, a.sha256)));
    return [...this.files.values()].filter(
      (record) => record.account === account && record.expectation === 'required' &&
        !arrived.has(key(record.account, record.graph, record.sha256)),
    );
  }

  // The record of a path the app shows or keeps: a dropped file, a file in a
  // dropped folder, or a file unpacked from a dropped ZIP (its name).
  recordsOfPath(path) {
    const direct = [...this.files.values()].filter((record) => record.path === path || record.container === path);
    if (direct.length > 0) return direct;
    const name = path.split('/').at(-1);
    const byName = this.files.get(name);
    return byName ? [byName] : [];
  }
}
