// The page's one state record; every module reads and writes this object.
export const uiState = {
  activeGraphId: null,
  appReady: false,
  uploading: false,
  // The running batch is held by the user (Pause).
  batchPaused: false,
  processingOpenedFiles: false,
  // Each waiting path to the graph it goes to (see file-graph.js). A Map
  // keeps the order of arrival and finds a repeated path in one look-up.
  queuedPaths: new Map(),
  // The queued paths to send even where the core finds them sent before
  // (Send anyway, Send again).
  sendAnywayPaths: new Set(),
  uploadRows: new Map(),
  // The running batch's paths while the core expands them into its files.
  preparingPaths: [],
  // The graph the running batch sends into (see file-graph.js), or the last
  // batch's while its failed files may be retried.
  batchGraph: null,
  // The files that failed in the last batch, for Retry failed.
  failedPaths: [],
  // The files that the last batch found already sent, for Send anyway.
  skippedPaths: [],
  // What an earlier run left unsent, until the user resumes or discards it;
  // a Set, as each file a batch sends is looked up in it.
  leftFromLastTime: new Set(),
  // That run had paused its batch: the offer shows as paused, and stays so
  // across another restart until the user resumes or discards it.
  leftPaused: false,
};
