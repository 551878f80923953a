-- c
CREATE TABLE IF NOT EXISTS `db`.`t` (`id` INT(11), [n] VARCHAR(5), "b" TINYINT(1), d DECIMAL(10,2), PRIMARY KEY (id));
INSERT INTO t (n, id) VALUES ('a\'b', 1), (N'c''d', 2), (NULL, '');
/* x */ INSERT INTO [dbo].[t] VALUES (3, 'e;f', TRUE, 1.5) # y
GO
DROP TABLE t;
