-- Neovim's built-in client on the editor example, as a user has it with editors/vim and
-- editors/nvim on the runtime path: the file type, kalvo-check's findings as diagnostics,
-- an edit that fixes one of them, hover and go to definition. Any difference ends Neovim
-- with status 1 and says what differed; run by tests/editors/neovim-test.
local lsp_binary = assert(os.getenv('KALVO_LSP_BINARY'), 'KALVO_LSP_BINARY is not set')
local check_binary = assert(os.getenv('KALVO_CHECK_BINARY'), 'KALVO_CHECK_BINARY is not set')
local work = assert(os.getenv('KALVO_TEST_WORK'), 'KALVO_TEST_WORK is not set')
-- Long enough for a loaded machine; the test ends as soon as the answer is there.
local timeout_ms = 20000

local failures = {}
local function fail(message)
  table.insert(failures, message)
end

local function expect_equal(what, expected, actual)
  if not vim.deep_equal(expected, actual) then
    fail(what .. ':\n  expected ' .. vim.inspect(expected) .. '\n  got      ' .. vim.inspect(actual))
  end
end

local function severity_name(severity)
  return severity == vim.diagnostic.severity.ERROR and 'error'
    or severity == vim.diagnostic.severity.WARN and 'warning'
    or tostring(severity)
end

-- kalvo-check's report on the example as one table a finding, in the order it gives them.
local function check_findings(source, synonyms)
  local command = { check_binary, '--synonyms', synonyms, source }
  local report = vim.fn.systemlist(command)
  if vim.v.shell_error ~= 0 and vim.v.shell_error ~= 1 then
    error('kalvo-check failed with status ' .. vim.v.shell_error .. ': ' .. table.concat(report, '\n'))
  end
  local findings = {}
  for _, line in ipairs(report) do
    local file, row, column, severity, message, check =
      line:match('^(.-):(%d+):(%d+): (%a+): (.*) %[%-W([%w-]+)%]$')
    if not file then
      error('kalvo-check wrote a line that is no finding: ' .. line)
    end
    -- The example is ASCII, so kalvo-check's byte columns are the editor's characters.
    table.insert(findings, {
      line = tonumber(row) - 1,
      character = tonumber(column) - 1,
      severity = severity,
      code = check,
      source = 'kalvo-check',
      message = message,
    })
  end
  return findings
end

-- The buffer's diagnostics in the same form, by line, column and code.
local function buffer_findings(bufnr)
  local findings = {}
  for _, diagnostic in ipairs(vim.diagnostic.get(bufnr)) do
    table.insert(findings, {
      line = diagnostic.lnum,
      character = diagnostic.col,
      severity = severity_name(diagnostic.severity),
      code = diagnostic.code,
      source = diagnostic.source,
      message = diagnostic.message,
    })
  end
  table.sort(findings, function(a, b)
    if a.line ~= b.line then
      return a.line < b.line
    end
    if a.character ~= b.character then
      return a.character < b.character
    end
    return a.code < b.code
  end)
  return findings
end

-- Waits until the buffer's diagnostics are the expected ones, or the time is up.
local function expect_diagnostics(what, bufnr, expected)
  vim.wait(timeout_ms, function()
    return vim.deep_equal(expected, buffer_findings(bufnr))
  end, 20)
  expect_equal(what, expected, buffer_findings(bufnr))
end

local function buffer_clients(bufnr)
  if vim.lsp.get_clients then
    return vim.lsp.get_clients({ bufnr = bufnr })
  end
  return vim.tbl_values(vim.lsp.buf_get_clients(bufnr))
end

-- A request at the first occurrence of text in a line (0-based), answered synchronously.
local function request_at(bufnr, method, line, text)
  local character = assert(vim.api.nvim_buf_get_lines(bufnr, line, line + 1, true)[1]:find(text, 1, true)) - 1
  local params = {
    textDocument = { uri = vim.uri_from_bufnr(bufnr) },
    position = { line = line, character = character },
  }
  local answers, err = vim.lsp.buf_request_sync(bufnr, method, params, timeout_ms)
  if not answers then
    fail(method .. ': no answer (' .. tostring(err) .. ')')
    return nil
  end
  for _, answer in pairs(answers) do
    if answer.err then
      fail(method .. ': error ' .. vim.inspect(answer.err))
      return nil
    end
    return answer.result
  end
  fail(method .. ': no client answered')
  return nil
end

-- The status kalvo-lsp ended with, once it has.
local server_status = nil

-- The example opened through editors/vim and editors/nvim as a user has them.
local function open_example()
  require('kalvo').setup({
    cmd = { lsp_binary },
    client = {
      on_exit = function(code)
        server_status = code
      end,
    },
  })
  vim.cmd('edit ' .. vim.fn.fnameescape(work .. '/traps.kvx'))
  local bufnr = vim.api.nvim_get_current_buf()

  expect_equal('file type', 'kvx', vim.bo[bufnr].filetype)
  expect_equal('fixed form', 1, vim.b[bufnr].fortran_fixed_source)
  expect_equal('syntax of a line that kalvo drops', 'kvxDropped',
    vim.fn.synIDattr(vim.fn.synID(2, 1, 1), 'name'))

  vim.wait(timeout_ms, function()
    return #buffer_clients(bufnr) > 0
  end, 20)
  local clients = buffer_clients(bufnr)
  expect_equal('clients attached', 1, #clients)
  if #clients ~= 1 then
    return nil
  end
  expect_equal('workspace folder', work, clients[1].config.root_dir)
  return bufnr
end

local function check_features(bufnr)
  local source = work .. '/traps.kvx'
  local synonyms = work .. '/kalvo.syn'
  -- The example shows three traps; the diagnostics are kalvo-check's findings exactly.
  local findings = check_findings(source, synonyms)
  expect_equal('the checks kalvo-check finds in the example',
    { 'line-length', 'tab-continuation', 'split-in-string' },
    vim.tbl_map(function(f) return f.code end, findings))
  expect_diagnostics('diagnostics after opening', bufnr, findings)

  -- "J = 2;1 + 5": two blanks behind the ";" (kalvo drops one) keep the digit from
  -- standing right behind the tab. The unsaved text is checked; the others stay.
  local row = 8
  local column = assert(vim.api.nvim_buf_get_lines(bufnr, row, row + 1, true)[1]:find(';', 1, true))
  vim.api.nvim_buf_set_text(bufnr, row, column, row, column, { '  ' })
  local rest = vim.tbl_filter(function(f) return f.code ~= 'tab-continuation' end, findings)
  expect_diagnostics('diagnostics after the fix', bufnr, rest)

  -- Hover on a line: what kalvo writes for it, and on a target its definition.
  local hover = request_at(bufnr, 'textDocument/hover', 9, 'NPTS')
  local text = hover and hover.contents and (hover.contents.value or hover.contents) or ''
  if type(text) ~= 'string' then
    text = vim.inspect(text)
  end
  for _, part in ipairs({ "      PRINT *, 'A\n\tB', 10", '/NPTS/10/' }) do
    if not text:find(part, 1, true) then
      fail('hover on NPTS does not show ' .. vim.inspect(part) .. ':\n' .. text)
    end
  end

  -- Go to definition on the target: its line in the synonym file.
  local definition = request_at(bufnr, 'textDocument/definition', 9, 'NPTS')
  if definition and definition[1] then
    definition = definition[1]
  end
  if definition then
    expect_equal('definition of NPTS', {
      uri = vim.uri_from_fname(synonyms),
      line = 2,
    }, {
      uri = definition.uri or definition.targetUri,
      line = (definition.range or definition.targetSelectionRange).start.line,
    })
  end
end

local function run()
  local bufnr = open_example()
  if bufnr then
    check_features(bufnr)
  end
end

local ok, err = xpcall(run, debug.traceback)
if not ok then
  fail('the test stopped: ' .. tostring(err))
end
-- Neovim's shutdown and exit, after which the server ends with status 0.
for _, client in ipairs(vim.lsp.get_active_clients()) do
  client.stop()
end
vim.wait(timeout_ms, function()
  return server_status ~= nil
end, 20)
expect_equal('status of kalvo-lsp after Neovim stopped it', 0, server_status)
if #failures > 0 then
  io.stderr:write(table.concat(failures, '\n') .. '\n')
  vim.cmd('cquit 1')
end
io.stdout:write('Neovim ' .. tostring(vim.version().major) .. '.' .. tostring(vim.version().minor)
  .. ': file type, diagnostics, the fix, hover and definition as expected\n')
vim.cmd('qall!')
