-- Tables of the application server itself.

-- Write batches sent with a request id, each applied at most once: a client
-- that lost the answer resends the same id and gets the first outcome back
-- instead of a second run. Written in the batch's own transaction; rows
-- older than a day are pruned by the server.
CREATE TABLE KV_REQUEST (
    REQUESTID VARCHAR(64) NOT NULL,
    DONE TIMESTAMP NOT NULL,
    ANSWER BLOB SUB_TYPE TEXT,
    CONSTRAINT PK_KV_REQUEST PRIMARY KEY (REQUESTID)
);
CREATE INDEX IX_KV_REQUEST_DONE ON KV_REQUEST (DONE);
