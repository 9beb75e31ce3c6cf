// What a person does with the window, one entry a kind: `weight` is how
// often it is chosen, `ready` whether the window lets it be done now, and
// `run` does it and says what it did. A kind chosen while not ready is
// skipped, so that the choices of a seed are the same in every replay
// whatever the timing made of the window.
const GRAPHS = ['graph-personal', 'graph-research', 'graph-inbox'];
const CANCELLABLE = new Set(['queued', 'delayed', 'uploading']);

const signedIn = (seen) => seen.workspace;
const cancellableRows = (seen) => seen.rows.filter((row) => CANCELLABLE.has(row.status));

export const ACTIONS = [
  { name: 'drop files', weight: 5, ready: signedIn, run: (soak, random) => soak.dropNew('looseFiles', random.int(1, 4)) },
  { name: 'drop a folder', weight: 2, ready: signedIn, run: (soak, random) => soak.dropNew('folder', random.int(2, 5)) },
  { name: 'drop a ZIP', weight: 2, ready: signedIn, run: (soak, random) => soak.dropNew('zip', random.int(2, 5)) },
  {
    name: 'cancel a file',
    weight: 2,
    ready: (seen) => cancellableRows(seen).length > 0,
    run: (soak, random, seen) => soak.cancelFile(random.pick(cancellableRows(seen)).path),
  },
  { name: 'cancel the batch', weight: 1, ready: (seen) => seen.busy, run: (soak) => soak.cancelBatch() },
  {
    name: 'drop a sent file again',
    weight: 2,
    ready: (seen) => seen.workspace && !seen.busy,
    run: (soak, random) => soak.dropAgain(random),
  },
  { name: 'send anyway', weight: 2, ready: (seen) => seen.sendAnyway, run: (soak) => soak.sendAnyway() },
  { name: 'retry failed', weight: 2, ready: (seen) => seen.retry, run: (soak) => soak.retryFailed() },
  { name: 'resume', weight: 3, ready: (seen) => seen.offer !== null, run: (soak) => soak.resume() },
  { name: 'discard', weight: 1, ready: (seen) => seen.offer !== null, run: (soak) => soak.discard() },
  { name: 'sign out and in', weight: 1, ready: signedIn, run: (soak, random) => soak.signOutAndIn(random) },
  // At any moment: files already taken keep the graph they were dropped for,
  // while a folder is walked, a batch runs, or files wait behind a cancel.
  { name: 'choose a graph', weight: 1, ready: signedIn, run: (soak, random) => soak.chooseGraph(random.pick(GRAPHS)) },
  { name: 'wait', weight: 5, ready: () => true, run: (soak, random) => soak.wait(random.int(200, 3000)) },
  { name: 'wait for the batch', weight: 3, ready: (seen) => seen.busy, run: (soak) => soak.waitForBatch() },
];

// Not drawn with the others: the run makes exactly as many as asked, spread
// over the files it drops.
export const KILL = 'kill and start again';
