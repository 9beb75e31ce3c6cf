// The page's one state record; every module reads and writes this object.
export const uiState = {
  activeGraphId: null,
  appReady: false,
  uploading: false,
  processingOpenedFiles: false,
  // A Set keeps the order of arrival and finds a repeated path in one look-up.
  queuedPaths: new Set(),
  uploadRows: new Map(),
};
