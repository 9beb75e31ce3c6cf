// The page's one state record; every module reads and writes this object.
export const uiState = {
  activeGraphId: null,
  appReady: false,
  uploading: false,
  processingOpenedFiles: false,
  queuedPaths: [],
  uploadRows: new Map(),
};
